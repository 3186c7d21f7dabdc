#pragma once

#include "layouts/vocabulary.h"

#include <QFont>
#include <QWidget>

#include <vector>

namespace corsalba {

// A coloured rectangle that the program clears and prints text into, line by line.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    PictureBox(QWidget& window, const layout::Control& definition);

    // Draws the text at the print position, then moves that position to the next line;
    // printing "" only moves it down.
    void print(const QString& text);
    // Erases everything printed and puts the print position back at the top left corner.
    void clear();
    // What is printed, line by line (empty lines included).
    QStringList printedLines() const;

    // Whether anything handles its click.
    bool isPressable() const;
    // A press from assistive technology: a click, if the box is enabled.
    void press();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Space or Enter press a focused box, as they press a button.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void printedTextChanged();

    struct PrintedLine {
        QString text;
        int top;
    };
    QColor backColor_;
    QColor foreColor_;
    std::vector<PrintedLine> lines_;
    int printTop_ = 0;
    bool pressed_ = false;
};

} // namespace corsalba
