#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace cellgrain {

// The rows of one of the main window's two lists (the file list or the results list), and the
// model the window shows them through. One text per row; the second column is never filled.
// Beside the rows it keeps a count of each row text, so the exact-text test answers in constant
// time with the same answer as a scan of every row.
class RowList : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RowList(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // The captions of the two columns.
    void setHeaders(const QString& column1, const QString& column2);

    int count() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.empty(); }
    const QString& text(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    QStringList texts() const;

    void append(const QString& text);
    void removeAt(int index);
    void clear();
    // Keeps only the rows for which `keep` holds.
    void retain(const std::function<bool(const QString&)>& keep);

    // Whether some row's whole text equals `text`, compared exactly (case, blanks, line breaks).
    bool containsExact(const QString& text) const { return counts_.contains(text); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void forget(const QString& text);

    QString headers_[2];
    std::vector<QString> rows_;
    QHash<QString, int> counts_;
};

}  // namespace cellgrain
