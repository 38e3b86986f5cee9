#include "cashbook/storno.h"

namespace karvo {

// The server compares ignoring case and trailing blanks; so does IsReversed.
QString NotReversedSql() { return QStringLiteral("coalesce(storno, '') <> 'I'"); }

bool IsReversed(const QString& storno) { return storno.trimmed().compare(u"I", Qt::CaseInsensitive) == 0; }

} // namespace karvo
