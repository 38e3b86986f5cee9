#pragma once

#include "platform/dataset.h"

#include <QFrame>
#include <QLabel>
#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace karvo {

// The font family an element's font is written into the template with (a
// name beginning with "M" is written as "Times New Roman").
QString FontFamilyText(const QFont& font);
// An element's font as the designer draws it: the family the template names.
QFont DrawnFont(const QFont& font);

// The report components. A printout is laid out as a tree of these on a
// hidden panel of its dialog; the writer turns the tree into the template
// pair (".frm", ".def") and the report data file (".xml") for the designer.
// Components are told apart by their Tag, never by their class.
enum WReportTag : int {
    kTagReport = 0,
    kTagHeader = 1,
    kTagFooter = 2,
    kTagPageHeader = 3,
    kTagPageFooter = 4,
    kTagGroup = 5,
    kTagDetail = 6,
    kTagField = 7,
    kTagLabel = 8,
    kTagPageNo = 9,
};

// The output context of a run. Only the folder of the data file takes part.
class TWRPrinter {
public:
    virtual ~TWRPrinter() = default;
};

class TWRPrinterPF : public TWRPrinter {
public:
    // The data file's folder, used as given (a work folder ends with "/";
    // empty: the current folder).
    QString OutputFolder;
};

using WEnterEvent = std::function<void()>;

// What header, footer and detail bands share.
class TWBand : public QFrame {
public:
    bool Border = false;        // kept, written nowhere
    int BorderSize = 0;         // the section's border-width
    int MinSpaceInpage = 0;     // the section's minspace
    WEnterEvent OnEnter;        // just before the band writes its data lines

protected:
    TWBand(QWidget* parent, int tag, int width, int height);
    void FireEnter()
    {
        if (OnEnter)
            OnEnter();
    }
};

// The elements' shared look: a label with a border setting. The hint (the
// widget's tool tip) is the value of unbound fields and page numbers.
class TWElement : public QLabel {
public:
    bool Border = false;
    int Bordersize = 0; // the block's border-width

    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

protected:
    TWElement(QWidget* parent, int tag);
};

class TWHeader : public TWBand {
public:
    explicit TWHeader(QWidget* parent = nullptr);
    bool RepeatNewpage = true;

    // <HEADER ID=...>, the value lines of fields and hinted page numbers.
    virtual void WriteData(TWRPrinter* context);

protected:
    TWHeader(QWidget* parent, int tag, int height);
};

class TWFooter : public TWHeader {
public:
    explicit TWFooter(QWidget* parent = nullptr);
    // <FOOTER ID=...>: hints, the group's sums of its numeric fields, shown
    // texts.
    virtual void WriteFooterData(TWRPrinter* context);
};

class TWDetail : public TWBand {
public:
    explicit TWDetail(QWidget* parent = nullptr);
    // <DETAIL ID=... height=...>, the value lines of the fields.
    virtual void WriteData(TWRPrinter* context);
};

class TWGroup : public QFrame {
public:
    static constexpr int kSumCount = 151;
    inline static const QString kNoKey = QStringLiteral("@@@");

    explicit TWGroup(QWidget* parent = nullptr);

    bool Border = false;
    int BorderSize = 0;
    DataSource* Datasource = nullptr; // the rows whose key breaks the group and whose numbers are summed
    QString DataField;                // the key field; empty: the group never breaks

    // Working state.
    TWHeader* Header = nullptr;
    TWFooter* Footer = nullptr;
    TWDetail* Detail = nullptr;
    TWGroup* SubGroup = nullptr;
    QString LastKey = kNoKey;
    std::array<double, kSumCount> Sums{};

    // Finds the group's bands and checks the tree below it (message boxes).
    void FindBands();
    // One row of data: a break when the key changed, then the detail or the
    // subgroup's row, then the sums.
    void ProcessRecord(TWRPrinter* context);
    void OpenGroup(TWRPrinter* context);
    void CloseGroup(TWRPrinter* context);

private:
    void AddSums();
};

// A data-aware label: bound to a field of a data source it shows the field's
// display text for the current row; unbound, its hint is its value.
class TWField : public TWElement {
public:
    explicit TWField(QWidget* parent = nullptr);
    ~TWField() override;

    DataSource* dataSource() const;
    void SetDataSource(DataSource* source);
    const QString& DataField() const { return m_dataField; }
    void SetDataField(const QString& name);
    // The bound field, when the data set is open and has it.
    Field* BoundField() const;
    // What the label shows: the bound field's display text.
    QString ShownText() const;

    QString Mask; // kept, not used

private:
    class Link;
    friend class Link;
    void Refresh();

    std::unique_ptr<Link> m_link;
    QString m_dataField;
};

class TWLabel : public TWElement {
public:
    explicit TWLabel(QWidget* parent = nullptr);
};

class TWPageNo : public TWElement {
public:
    explicit TWPageNo(QWidget* parent = nullptr);
};

class TWreport : public QFrame {
public:
    explicit TWreport(QWidget* parent = nullptr);

    DataSource* Datasource = nullptr;
    QString Title;
    QString Email;
    QString Fax;
    TWRPrinterPF* Printer = nullptr; // the caller's, assigned before writing

    // Set by FindBands.
    QWidget* PageHeader = nullptr;
    QWidget* PageFooter = nullptr;
    TWGroup* MainGroup = nullptr;

    // Finds the page bands and the main group and checks the whole tree;
    // every fault is a message box, the first band of each kind stays.
    void FindBands();

    // "<folder>/<name>.def" and "<folder>/<name>.frm".
    void WriteLayout(const QString& folder, const QString& name);
    void WriteFieldList(const QString& folder, const QString& name);

    // "<OutputFolder><name>.xml": head, structure check, main group opened.
    void BeginReportData(const QString& name);
    void EndReportData();
    // Begin, every row of Datasource from the first, End.
    void WriteReportData(const QString& name);

private:
    void CheckPageBand(QWidget* band);
};

// The detail band's height attribute: three characters, "057" for 57.
QString DetailHeightText(int height);

} // namespace karvo
