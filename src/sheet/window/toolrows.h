// A tool bar that keeps every tool in reach: its tools stand in groups, and
// a window too narrow for one row of them carries the groups that do not
// fit on a second row (and a third, ...) rather than hiding them behind an
// overflow arrow. Each group stays whole; a separator line stands between
// neighbouring groups of a row.
#pragma once

#include <QWidget>

class QHBoxLayout;

namespace sheetwindow {

class ToolRows : public QWidget {
 public:
  explicit ToolRows(QWidget* parent = nullptr);
  // Starts a new group: the tools added after it join it.
  void NewGroup();
  // Adds a tool (a button, a combo box) to the current group.
  void Add(QWidget* tool);
  // The number of rows the groups take at the present width.
  int Rows() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  class Flow;
  Flow* flow_;
  QHBoxLayout* group_ = nullptr;
};

}  // namespace sheetwindow
