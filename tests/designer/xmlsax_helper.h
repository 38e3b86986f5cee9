#pragma once

#include "designer/xmlsax.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace karvo::test {

// Writes every event as one line: `<name a="v">`, `</name>`, `text "..."`,
// framed by `start-document` and `end-document`.
class RecordingHandler : public TSAXHandler {
public:
    QStringList events;
    // Called inside StartElement, while the attribute list is valid.
    std::function<void(const QString&, const TSAXAttributes&)> onStart;

    void StartDocument() override;
    void EndDocument() override;
    void StartElement(const QString& name, const TSAXAttributes& attributes) override;
    void EndElement(const QString& name) override;
    void Characters(const QString& text, int start, int length) override;
};

// Parses `bytes` written to a file of their own; returns the events between
// start-document and end-document (checking that both are there).
QStringList ParseBytes(const QByteArray& bytes, RecordingHandler* handler = nullptr);

} // namespace karvo::test
