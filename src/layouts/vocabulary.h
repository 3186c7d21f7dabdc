#pragma once

#include <QColor>
#include <QString>

#include <vector>

// The layout vocabulary: screens and their controls as plain data, in twips.
namespace corsalba::layout {

// 1/1440 inch; a pixel at the design resolution of 96 dpi.
inline constexpr int twipsPerPixel = 15;
inline constexpr double pointsPerInch = 72.0;
inline constexpr double designDotsPerInch = 96.0;

// A control as a screen's handlers and tests reach it: its name in the layout, and its kind by
// its type. Each screen defines its own once, beside its layout.
template <typename ControlType>
struct Named {
    QString name;
};

// The folder every media control's file lies in, as the layouts write it: a drive-letter
// folder, which the sound maps to the program's own data folder.
inline constexpr QStringView mediaFolder = u"C:\\Programmi\\Corsalba20\\Midi\\";

// A media control's file: the file's name in mediaFolder, exactly as given.
inline QString mediaFile(const char* name)
{
    return mediaFolder.toString() + QString::fromLatin1(name);
}

// A control name of a numbered family: numbered("Image", 14) is "Image14".
inline QString numbered(const char* kind, int number)
{
    return QString::fromLatin1(kind) + QString::number(number);
}

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct Font {
    QString face{};
    double points = 8.25;
    bool bold = false;
};

enum class Kind { Image, Label, Shape, TextBox, Button, PictureBox, MediaControl };

enum class Alignment { Left = 0, Right = 1, Center = 2 };
enum class BackStyle { Transparent = 0, Opaque = 1 };
enum class BorderStyle { None = 0, Single = 1 };

// One control; a setting the layout does not give keeps the default written here.
struct Control {
    QString name{};
    Kind kind = Kind::Image;
    Box box{};
    QString picture{};   // catalogue name; empty: no picture
    QString caption{};   // label and button caption, text box text
    QString toolTip{};
    QString mouseIcon{}; // catalogue pointer; empty: the normal arrow
    QColor foreColor = Qt::black;
    QColor backColor = Qt::white;
    QColor fillColor = Qt::red;
    Font font{};
    Alignment alignment = Alignment::Left;
    BackStyle backStyle = BackStyle::Opaque;
    BorderStyle borderStyle = BorderStyle::None;
    bool stretch = false;
    bool visible = true;
    bool enabled = true;
    bool tabStop = true;
    int tabIndex = -1; // -1: takes no part in the focus order
    QString fileName{};  // media controls
    QString deviceType{};
};

struct Screen {
    QString name{};
    QString caption{};
    int clientWidth = 0; // twips
    int clientHeight = 0;
    QColor backColor{};
    QString picture{};
    bool closable = true; // whether the frame offers a close box
    std::vector<Control> controls{}; // stacking order, back to front
};

} // namespace corsalba::layout
