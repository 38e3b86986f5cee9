#pragma once

#include <QByteArray>
#include <QString>

namespace karvo {

// What the check of a dump found wrong: the line (from 1) where the
// statement begins and a short excerpt of it. Empty when the dump is fine.
struct DumpRefusal {
    bool refused = false;
    int line = 0;
    QString excerpt;
};

// Whether a script holds only the statements a server's dump tool writes for
// one database's tables: table drops and definitions, row inserts of plain
// values, table locks, key switches and session settings, with comments
// (versioned comments count as statements), each naming unqualified tables
// only. Client commands, other statements, qualified names, settings that
// change how the rest is read, and statements longer than the client sends
// are refused.
DumpRefusal CheckDumpStatements(const QByteArray& script);

} // namespace karvo
