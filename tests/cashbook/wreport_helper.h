#pragma once

#include "cashbook/wreport.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace karvo::test {

// Creates a report component named `name` under `parent`.
template <class T>
T* Make(QWidget* parent, const QString& name)
{
    auto* component = new T(parent);
    component->setObjectName(name);
    return component;
}

// An element placed at left, top with a size and a font.
template <class T>
T* Place(QWidget* band, const QString& name, int left, int top, int width, int height,
         const QFont& font = QFont(QStringLiteral("MS Sans Serif"), 8))
{
    T* element = Make<T>(band, name);
    element->setGeometry(left, top, width, height);
    element->setFont(font);
    return element;
}

QFont Font(const QString& family, int points, bool bold = false, bool italic = false, bool underline = false);

// The report of the fixtures: a page header and footer, a main group without
// a key (header, a subgroup by KIBE, footer); the subgroup has a header, a
// detail band 57 high and a footer. Bound fields use `source`.
struct SampleReport {
    explicit SampleReport(QWidget* dialog, DataSource* source);

    TWreport* report;
    TWHeader* pageHeader;
    TWFooter* pageFooter;
    TWGroup* mainGroup;
    TWHeader* mainHeader;
    TWFooter* mainFooter;
    TWGroup* kindGroup;
    TWHeader* kindHeader;
    TWDetail* detail;
    TWFooter* kindFooter;
};

} // namespace karvo::test
