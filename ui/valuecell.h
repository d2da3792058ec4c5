#pragma once

#include <QSize>
#include <QWidget>

class QLabel;

// The place a value label takes in a page's layout. The label fills the
// cell; the layout sees the cell, with the label's hints and limits.
//
// A label asks its parent for a new layout with every new text, whether or
// not its size hints changed, and that request climbs through every layout
// above it: the tab widget at the top answers it by repainting the whole
// page. The cell is a parent without a layout, so the request stops here and
// is passed on only when the label's hints or limits really changed.
class ValueCell : public QWidget
{
public:
    explicit ValueCell(QLabel *label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Takes the label's limits as its own and remembers its hints; true
    // when any of them differ from what the layout above was last told.
    bool followLabel();

    QLabel *label;
    QSize hint;
    QSize minimumHint;
};
