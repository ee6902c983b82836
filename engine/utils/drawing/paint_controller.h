#pragma once

#include <QByteArray>
#include <QColor>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace velmora {

// The tools of the drawing layer, in the order its mode menu lists them.
enum class PaintMode { None, Line, Rectangle, FreeStyle, Circle, Arrow, DashLine, Text };

const QList<PaintMode> &paintModes();
QString paintModeLabel(PaintMode mode); // "None / Zoom", "Line", ..., "Text"

struct PaintColor {
    QString name;
    QColor color;
};
// The fourteen colours of the colour menu, in its order.
const QList<PaintColor> &paintColors();

// One drawn item, in the picture's own pixels.
struct PaintItem {
    PaintMode mode = PaintMode::FreeStyle;
    QColor color;
    double width = 4;      // stroke width
    bool fill = false;     // rectangles and circles
    QList<QPointF> points; // start and end; every point of a free-hand stroke; the text's top-left
    QString text;
};

// The state of a drawing over a picture: the picture, the drawn items in the
// order they were drawn, the current tool and its colour, width and fill. It
// knows no widget: the canvas shows it and feeds it strokes, and it renders the
// result at the picture's own pixel size.
class PaintController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMinWidth = 2;
    static constexpr int kMaxWidth = 40;

    explicit PaintController(QObject *parent = nullptr);

    PaintMode mode() const { return _mode; }
    void setMode(PaintMode mode);
    QColor color() const { return _color; }
    void setColor(const QColor &color);
    int strokeWidth() const { return _width; }
    // Clamped to 2..40 and rounded to an even number.
    void setStrokeWidth(int width);
    bool fill() const { return _fill; }
    void setFill(bool fill);

    // The picture; null until it is decoded.
    const QImage &image() const { return _image; }
    bool hasImage() const { return !_image.isNull(); }
    void setImage(const QImage &image);
    // Decodes `path` off the user-interface thread and then shows it. False
    // when it cannot be decoded (the controller then stays without a picture).
    QCoro::Task<bool> loadImage(QString path);
    bool isLoading() const { return _loading; }

    const QList<PaintItem> &items() const { return _items; }
    // Goes up whenever drawn items go away or the picture changes (undo,
    // clear, a new picture), so a view that keeps the finished items drawn
    // knows to draw them again; between two changes items are only added.
    quint64 itemsGeneration() const { return _generation; }
    // The item being drawn now, shown but not yet kept.
    const std::optional<PaintItem> &pending() const { return _pending; }

    // A stroke of the current tool, in picture pixels. `scale` is how many
    // screen pixels a picture pixel takes, so that the chosen width looks the
    // same whatever the picture's size. Nothing happens in "None / Zoom" and
    // "Text" mode.
    void beginStroke(QPointF at, double scale = 1);
    void extendStroke(QPointF to);
    void endStroke();
    void cancelStroke();
    // A text item at `at` in the current colour; empty text adds nothing.
    void addText(QPointF at, const QString &text, double scale = 1);

    void undo();  // the last drawn item goes
    void clear(); // every drawn item goes

    // The picture at its own size with every item painted over it; null
    // without a picture.
    QImage renderImage() const;
    // The same as PNG bytes, encoded off the user-interface thread; empty
    // without a picture or when encoding fails.
    QCoro::Task<QByteArray> renderPng();

    // Paints `item` on a painter set up in picture pixels.
    static void paintItem(QPainter &painter, const PaintItem &item);
    static double textPixelSize(double width) { return 8 + width * 4; }
    // The area `item` paints, in picture pixels, its stroke width included.
    static QRectF itemBounds(const PaintItem &item);

signals:
    void changed(); // items, tool, or a stroke begun or ended
    // The stroke in progress moved; `area` (picture pixels) holds everything
    // it painted before and after the move that can differ.
    void pendingMoved(QRectF area);
    void imageChanged(); // the picture arrived

private:
    PaintMode _mode = PaintMode::FreeStyle;
    QColor _color;
    int _width = 4;
    bool _fill = false;
    QImage _image;
    bool _loading = false;
    QList<PaintItem> _items;
    std::optional<PaintItem> _pending;
    quint64 _generation = 0;
};

} // namespace velmora
