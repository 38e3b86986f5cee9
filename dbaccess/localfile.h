#pragma once

// Loading a file of this machine into a table (LOAD DATA LOCAL INFILE). A
// connection announces that it can send local files but refuses every
// request for one; only while the load below runs is the one file it names
// sent, and only that file, whatever the server asks for.

#include <QString>

namespace karvo {

class SqlConnection;
class TUniSQLDatabase;

// Set right after connecting: no local file is sent unless a load asks.
void RefuseLocalFiles(SqlConnection& connection);

struct LocalFileLoad {
    long long rows = 0;     // rows the server stored
    long long warnings = 0; // values it had to change or leave out
};

// Loads the code page 1250 text file `path` into `table` (a name of the
// program's own); `format` is the program's FIELDS / LINES clause. Raises
// DatabaseError when the server refuses or the file cannot be read.
LocalFileLoad LoadLocalFile(TUniSQLDatabase& database, const QString& path, const QString& table,
                            const QString& format);

} // namespace karvo
