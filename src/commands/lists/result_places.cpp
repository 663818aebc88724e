#include "commands/lists/result_places.h"

#include <algorithm>

#include "commands/command_world.h"
#include "commands/desktop.h"
#include "commands/file_exists.h"
#include "commands/lists/results_export.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/window_feedback.h"
#include "host/core/file_name.h"

namespace cellgrain {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

QStringView fileNameOf(QStringView path) { return path.mid(path.lastIndexOf(u'/') + 1); }

// Text first without regard to letter case, then exactly, so that the order is a total one.
int compareTexts(QStringView a, QStringView b) {
    if (const int loose = a.compare(b, Qt::CaseInsensitive); loose != 0) return loose;
    return a.compare(b, Qt::CaseSensitive);
}

int compareNumbers(std::uint32_t a, std::uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// One field of a delimited line: as it is, or in double quotes (a quote inside doubled) when it
// holds the delimiter, a quote or a line break.
void appendField(QString& out, const QString& field, QChar delimiter) {
    const bool quote = field.contains(delimiter) || field.contains(u'"') || field.contains(u'\n') ||
                       field.contains(u'\r');
    if (!quote) {
        out += field;
        return;
    }
    out += u'"';
    out += QString(field).replace(u'"', QLatin1String("\"\""));
    out += u'"';
}

void appendLine(QString& out, const QString (&fields)[kPlaceColumns], QChar delimiter) {
    for (int i = 0; i < kPlaceColumns; ++i) {
        if (i > 0) out += delimiter;
        appendField(out, fields[i], delimiter);
    }
    out += kLineEnd;
}

QString delimitedText(const RowList& results, const std::vector<int>& rows, QChar delimiter) {
    QString out;
    for (const int row : rows) {
        const ResultOrigin origin = results.origin(row);
        const QString fields[kPlaceColumns] = {origin.file, origin.sheet, origin.cell(),
                                               results.text(row)};
        appendLine(out, fields, delimiter);
    }
    return out;
}

}  // namespace

int comparePlaces(const RowList& results, PlaceColumn column, int a, int b) {
    const ResultOrigin left = results.origin(a);
    const ResultOrigin right = results.origin(b);
    if (column != PlaceColumn::Result && left.isKnown() != right.isKnown()) {
        return left.isKnown() ? 1 : -1;
    }
    switch (column) {
        case PlaceColumn::Workbook:
            if (const int name = compareTexts(fileNameOf(left.file), fileNameOf(right.file));
                name != 0) {
                return name;
            }
            return compareTexts(left.file, right.file);
        case PlaceColumn::Sheet:
            return compareTexts(left.sheet, right.sheet);
        case PlaceColumn::Cell:
            if (const int row = compareNumbers(left.row, right.row); row != 0) return row;
            return compareNumbers(left.column, right.column);
        case PlaceColumn::Result:
            return compareTexts(results.textView(a), results.textView(b));
    }
    return 0;
}

QString placesTabText(const RowList& results, const std::vector<int>& rows) {
    return delimitedText(results, rows, u'\t');
}

QString placesCsvText(const RowList& results, const std::vector<int>& rows) {
    QString out;
    const QString header[kPlaceColumns] = {QStringLiteral("Workbook"), QStringLiteral("Sheet"),
                                           QStringLiteral("Cell"), QStringLiteral("Result")};
    appendLine(out, header, u',');
    return out + delimitedText(results, rows, u',');
}

QString fileAddress(const QString& path) {
    // Byte by byte: a name that isn't UTF-8 keeps its very bytes.
    return QStringLiteral("file://") +
           QString::fromLatin1(host::fileNameToBytes(path).toPercentEncoding("/"));
}

void copyResultsWithPlaces(const CommandWorld& world, const std::vector<int>& rows) {
    if (rows.empty()) return;
    // A file name's bytes that aren't UTF-8 go out as the replacement character, as in the
    // exports.
    world.desktop.setClipboardText(host::shownText(placesTabText(world.results, rows)));
}

void saveResultsWithPlaces(const CommandWorld& world, HandlerName handler, WindowFeedback& window,
                           const std::vector<int>& rows) {
    Procedure procedure(world.desktop, handler);
    QString path;
    procedure.step(100, [&] {
        path =
            world.desktop.saveFile(QStringLiteral("Save"),
                                   QStringLiteral("Comma-Separated Values (*.csv);;All Files (*)"));
    });
    if (path.isEmpty()) return;
    bool go = true;
    procedure.step(102, [&] {
        if (!fileExists(path)) return;
        go = world.desktop.message(overwriteQuestion(path), {}, Desktop::Icon::None,
                                   Desktop::Buttons::YesNo) == Desktop::Answer::Yes;
    });
    if (!go) return;
    procedure.step(104, [&] { window.setPointer(Pointer::Busy); });
    procedure.step(106, [&] {
        ResultsFile file(path, world.files);
        file.create();
        file.replaceWith(placesCsvText(world.results, rows));
    });
    procedure.step(108, [&] { window.setPointer(Pointer::Arrow); });
}

namespace {

// The workbook of results row `row`, or the empty text (after saying so) when it has none to
// open.
QString workbookToOpen(const CommandWorld& world, int row) {
    const QString file = world.results.origin(row).file;
    if (file.isEmpty()) return {};
    if (!fileExists(file)) {
        world.desktop.message(QStringLiteral("The workbook ") + host::shownText(file) +
                              QStringLiteral(" can't be found."));
        return {};
    }
    return file;
}

}  // namespace

void openResultWorkbook(const CommandWorld& world, int row) {
    const QString file = workbookToOpen(world, row);
    if (!file.isEmpty()) world.desktop.openUrl(fileAddress(file));
}

void showResultInFolder(const CommandWorld& world, int row) {
    const QString file = workbookToOpen(world, row);
    if (file.isEmpty()) return;
    const qsizetype slash = file.lastIndexOf(u'/');
    world.desktop.openUrl(fileAddress(slash <= 0 ? QStringLiteral("/") : file.left(slash)));
}

ResultPlacesTable::ResultPlacesTable(RowList& results, QObject* parent)
    : QAbstractTableModel(parent), results_(results) {
    // The rows are the results' rows one for one, so every change passes on as it is.
    connect(&results_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(&results_, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(&results_, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { beginRemoveRows({}, first, last); });
    connect(&results_, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(&results_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { beginResetModel(); });
    connect(&results_, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(&results_, &QAbstractItemModel::headerDataChanged, this, [this] {
        emit headerDataChanged(Qt::Horizontal, int(PlaceColumn::Result), int(PlaceColumn::Result));
    });
}

int ResultPlacesTable::rowCount(const QModelIndex& parent) const {
    return results_.rowCount(parent);
}

int ResultPlacesTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kPlaceColumns;
}

QVariant ResultPlacesTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= results_.count()) return {};
    const QModelIndex result = results_.index(index.row(), 0);
    if (role == Qt::ToolTipRole) return results_.data(result, role);
    if (role != Qt::DisplayRole) return {};
    switch (static_cast<PlaceColumn>(index.column())) {
        case PlaceColumn::Workbook:
            return host::shownText(fileNameOf(results_.origin(index.row()).file).toString());
        case PlaceColumn::Sheet:
            return host::shownText(results_.origin(index.row()).sheet);
        case PlaceColumn::Cell:
            return results_.origin(index.row()).cell();
        case PlaceColumn::Result:
            return results_.data(result, role);
    }
    return {};
}

QVariant ResultPlacesTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kPlaceColumns) return {};
    // A header clicked for the first time sorts upwards.
    if (role == Qt::InitialSortOrderRole) return Qt::AscendingOrder;
    if (role != Qt::DisplayRole) return {};
    switch (static_cast<PlaceColumn>(section)) {
        case PlaceColumn::Workbook:
            return QStringLiteral("Workbook");
        case PlaceColumn::Sheet:
            return QStringLiteral("Sheet");
        case PlaceColumn::Cell:
            return QStringLiteral("Cell");
        case PlaceColumn::Result:
            return results_.headerData(0, orientation, role);
    }
    return {};
}

ResultPlacesOrder::ResultPlacesOrder(ResultPlacesTable& table, QObject* parent)
    : QSortFilterProxyModel(parent), table_(table) {
    // Sorted only when asked: a row added to a sorted list of millions would otherwise be put in
    // its place one at a time, each moving the rows after it.
    setDynamicSortFilter(false);
    setSourceModel(&table);
}

std::vector<int> ResultPlacesOrder::shownRows() const {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(rowCount()));
    for (int i = 0; i < rowCount(); ++i) rows.push_back(mapToSource(index(i, 0)).row());
    return rows;
}

bool ResultPlacesOrder::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int a = left.row(), b = right.row();
    const int order =
        comparePlaces(table_.results(), static_cast<PlaceColumn>(left.column()), a, b);
    if (order != 0) return order < 0;
    // Ties in list order: the proxy sorts downwards by asking whether right is before left.
    return sortOrder() == Qt::AscendingOrder ? a < b : a > b;
}

}  // namespace cellgrain
