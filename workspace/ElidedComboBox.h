// A combo box whose closed box shows the current entry shortened with an
// ellipsis when the box is too narrow for it, with the whole text as its tool
// tip. The film tab's entries are film and toning names that in several
// languages (English too) are wider than the panel leaves the box; a plain
// combo box cuts them off mid-letter. The drop-down list shows every entry in
// full, as before.
#pragma once

#include <QComboBox>

class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ElidedComboBox(QWidget* parent = nullptr);

    // The text the closed box shows: the current entry, shortened to fit.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int textWidth() const;
};
