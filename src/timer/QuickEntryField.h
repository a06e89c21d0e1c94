#pragma once

// The main window's quick-entry line at the end of the timer dock: the
// typed line is the draft's description, and while the person types the
// line shows what Return will do: a chip for the project, one per tag, one
// for the time that will be logged, and whether Return starts or logs.

#include "controls/QuickEntryInput.h"
#include "timer/QuickEntryLook.h"

#include <QPointer>
#include <QWidget>

#include <vector>

class AppModel;
class QHBoxLayout;

class ToneLabel;

// A read-only chip: its text on its colour at 18 %.
class QuickEntryChipView : public QWidget {
    Q_OBJECT

public:
    explicit QuickEntryChipView(QWidget *parent = nullptr);
    void setChip(const QuickEntryChip &chip);
    const QuickEntryChip &chip() const { return m_chip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QuickEntryChip m_chip;
};

class QuickEntryField : public QWidget {
    Q_OBJECT

public:
    explicit QuickEntryField(AppModel *model, QWidget *parent = nullptr);

    QuickEntryInput *lineEdit() const { return m_input; }
    const QuickEntryLook &look() const { return m_look; }
    std::vector<QuickEntryChipView *> chipViews() const;
    ToneLabel *hintLabel() const { return m_hint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void submit();
    void textEdited(const QString &text);
    void draftChanged();
    void refresh();

    QPointer<AppModel> m_model;
    QuickEntryInput *m_input = nullptr;
    QHBoxLayout *m_row = nullptr;
    std::vector<QuickEntryChipView *> m_chips;
    ToneLabel *m_hint = nullptr;
    QuickEntryLook m_look;
};
