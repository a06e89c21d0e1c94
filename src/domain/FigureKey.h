#pragma once

// What a view shows of figures that move with the clock, as a value that
// changes exactly when the texts would: times are read in whole minutes,
// money in cents. A view compares it each second and does its work only
// when it changed, instead of formatting and comparing every text.

#include "domain/Amounts.h"

#include <QByteArrayView>
#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <vector>

class FigureKey {
public:
    void reserve(size_t parts) { m_parts.reserve(parts); }
    void add(qint64 value) { m_parts.push_back(value); }
    void add(QStringView text)
    {
        // The length too: a hash alone may let two texts pass for one.
        m_parts.push_back(text.size());
        m_parts.push_back(qint64(qHash(text)));
    }
    void add(QByteArrayView bytes)
    {
        m_parts.push_back(bytes.size());
        m_parts.push_back(qint64(qHash(bytes)));
    }
    // A duration as formatDuration shows it: below a second it is no time
    // at all (a dash, or an empty cell), not 0:00.
    void addMinutes(qint64 seconds) { m_parts.push_back(seconds < 1 ? -1 : seconds / 60); }
    void add(const Amounts &amount)
    {
        m_parts.push_back(amount.cents.size());
        for (auto it = amount.cents.cbegin(); it != amount.cents.cend(); ++it) {
            add(it.key());
            m_parts.push_back(it.value());
        }
    }
    bool isEmpty() const { return m_parts.empty(); }
    void clear() { m_parts.clear(); }

    friend bool operator==(const FigureKey &, const FigureKey &) = default;

private:
    std::vector<qint64> m_parts;
};
