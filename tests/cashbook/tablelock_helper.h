#pragma once

// Boxes of the program under test, answered with the queued answers, then
// with their default button; while each box is open another session reads
// the company tables, with a short lock wait: a table lock the program still
// holds makes that read fail.

#include "platform/dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>

namespace karvo::test {

class BoxesWithTablesReadable {
public:
    BoxesWithTablesReadable(const QString& database, const QStringList& tables,
                            std::deque<DialogButton> answers = {});
    ~BoxesWithTablesReadable();
    BoxesWithTablesReadable(const BoxesWithTablesReadable&) = delete;
    BoxesWithTablesReadable& operator=(const BoxesWithTablesReadable&) = delete;

    // "caption|text" of every box in order, each followed by " [zárolt tábla]"
    // when another session could not read the tables while it was open.
    QStringList shown() const { return m_shown; }

private:
    QStringList m_shown;
    std::deque<DialogButton> m_answers;
};

} // namespace karvo::test
