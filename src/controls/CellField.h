#pragma once

#include <QLineEdit>

// A one-line field for typing into a grid cell. It reports how editing ended so
// that the host can commit, move to a neighbouring cell or cancel.
class CellField : public QLineEdit {
    Q_OBJECT
public:
    // In this order: hosts and tables rely on it.
    enum class End { enter, tab, backtab, escape, blur };
    Q_ENUM(End)

    explicit CellField(QWidget* parent = nullptr);

signals:
    void ended(CellField::End how);
};
