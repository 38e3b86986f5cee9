#pragma once

// The receipts another program leaves in "lodrim.cmd": one income voucher
// for each "SZLA " line, posted into the company database the line names and
// printed at once.

#include <QString>
#include <QStringList>

class QWidget;

namespace karvo {

// The fields of a command line's list: commas outside double quotes
// separate, the quotes themselves are dropped; n commas give n + 1 fields.
QStringList SplitCommandFileLine(const QString& text);

// The name the command file gets once it has been read ("lodrim.cm_").
QString ImportedCommandFileName(const QString& fileName);

// Reads the command file, gives it its new name (replacing an older one, so
// it is never read twice) and posts and prints its vouchers through a
// connection of its own; the company connection, its tables and the
// settings record are as before afterwards. An error that ends the import
// (a bad amount, a given number that exists or does not fit, no next number
// left, a database that cannot be connected, a file error) raises
// after the vouchers before it were posted.
void RunCommandFileImport(const QString& fileName, QWidget* printOwner);

} // namespace karvo
