// Draws the pictures the simulator serves: greeting slides, promotion banners, dish photos
// and client avatars. Everything is painted here, so the simulator ships no image files of
// unknown origin. Usage: guest-screen-sim-images <output folder>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

namespace {

// A row for slide(), filled in field order by the tables in main(). The file name is decoded as
// Latin-1 in save(), so it must stay ASCII, while title and subtitle are decoded as UTF-8 and may
// hold any script.
struct Slide
{
    const char *file;
    const char *title;
    const char *subtitle;
    QColor from;
    QColor to;
};

// One row of the menu table. dish() gives a shape outside 0 to 3 the same drawing as 4, so a new
// shape needs its own case there.
struct Dish
{
    const char *file;
    const char *name;
    QColor background;
    QColor food;
    int shape; // 0 bowl, 1 plate, 2 cup, 3 slice, 4 burger
};

struct Avatar
{
    const char *file;
    const char *initials;
    QColor colour;
};

// Sizes are in pixels, not points, so text keeps its proportion to the picture whatever the
// screen's DPI. If the family is not installed, Qt substitutes another one and text widths change.
QFont font(int pixelSize, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// Reports a failed write on stderr and returns false instead of stopping, so main() can go on with
// the remaining pictures. An existing file of the same name is overwritten.
bool save(const QImage &image, const QDir &dir, const char *file)
{
    const QString path = dir.filePath(QString::fromLatin1(file));
    if (!image.save(path, "PNG")) {
        QTextStream(stderr) << "cannot write " << path << "\n";
        return false;
    }
    return true;
}

// All positions and font sizes are fractions of the given size, so one routine serves both
// formats. At height 720 the title is 80 pixels high in the band from 240 to 384, and the subtitle
// is 36 pixels high in the band from 384 to 474.
QImage slide(const Slide &s, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, s.from);
    gradient.setColorAt(1, s.to);
    p.fillRect(image.rect(), gradient);
    // Soft circles give the flat gradient some depth.
    for (int i = 0; i < 6; ++i) {
        QColor c = Qt::white;
        // Alpha runs from 18 to 38 out of 255, so overlapping circles stay faint behind the white
        // text.
        c.setAlpha(18 + i * 4);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        // Radii shrink as i grows: at height 720 from 240 down to 90. Centres move right by a
        // seventh of the width while their height cycles through a quarter, a half and three
        // quarters.
        const int r = height / (3 + i);
        p.drawEllipse(QPoint(width * (i + 1) / 7, height * ((i % 3) + 1) / 4), r, r);
    }
    p.setPen(Qt::white);
    p.setFont(font(height / 9));
    p.drawText(QRect(0, height / 3, width, height / 5), Qt::AlignCenter,
               QString::fromUtf8(s.title));
    p.setFont(font(height / 20, false));
    p.drawText(QRect(0, height / 3 + height / 5, width, height / 8), Qt::AlignCenter,
               QString::fromUtf8(s.subtitle));
    return image;
}

QImage dish(const Dish &d)
{
    const int size = 480;
    QImage image(size, size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), d.background);
    // The centre sits 20 pixels above the middle to leave room for the name. The plate's shadow
    // ends at 220 + 12 + 170 = 402, and the name's box starts at 410.
    const QPointF c(size / 2.0, size / 2.0 - 20);
    // The plate.
    p.setPen(Qt::NoPen);
    // The shadow goes first, because the opaque plate must cover all of it but the crescent at the
    // lower right.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(c + QPointF(8, 12), 170, 170);
    p.setBrush(QColor(250, 250, 247));
    p.drawEllipse(c, 170, 170);
    p.setBrush(QColor(236, 236, 230));
    p.drawEllipse(c, 130, 130);
    // The gradient is fixed to picture coordinates, not to each shape: pieces near the plate's
    // centre come out lighter, and beyond 120 pixels the plain food colour continues.
    QRadialGradient food(c, 120);
    food.setColorAt(0, d.food.lighter(130));
    food.setColorAt(1, d.food);
    p.setBrush(food);
    // Each case starts with no pen and the food gradient as brush. Within a case, later shapes
    // paint over earlier ones, so the order of calls is the stacking order.
    switch (d.shape) {
    case 0: // a bowl of soup with a garnish
        p.drawEllipse(c, 110, 110);
        p.setBrush(QColor(250, 250, 240));
        p.drawEllipse(c + QPointF(20, -10), 28, 20);
        p.setBrush(QColor(60, 140, 60));
        p.drawEllipse(c + QPointF(-30, 20), 12, 8);
        break;
    case 1: { // a main course: two pieces and greens
        p.drawRoundedRect(QRectF(c.x() - 100, c.y() - 50, 120, 90), 30, 30);
        p.drawRoundedRect(QRectF(c.x() + 10, c.y() - 20, 90, 70), 25, 25);
        p.setBrush(QColor(70, 150, 70));
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(c + QPointF(-60 + i * 28, 70 - (i % 2) * 10), 16, 10);
        break;
    }
    case 2: { // a cup seen from above
        p.setBrush(QColor(250, 250, 247));
        p.drawEllipse(c, 100, 100);
        // The food brush has to be set again after the white cup. Radius 82 inside 100 leaves an
        // 18 pixel rim.
        p.setBrush(food);
        p.drawEllipse(c, 82, 82);
        QPen handle(QColor(250, 250, 247), 22);
        p.setPen(handle);
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
        // -90 and spanning 180 draws the right half of the circle, which bulges away from the cup.
        p.drawArc(QRectF(c.x() + 80, c.y() - 30, 60, 60), -90 * 16, 180 * 16);
        // Without this reset the highlight would get the handle's 22 pixel outline.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 150));
        p.drawEllipse(c + QPointF(-15, -10), 30, 18);
        break;
    }
    case 3: { // a slice
        QPainterPath path;
        path.moveTo(c + QPointF(-110, 70));
        path.lineTo(c + QPointF(110, 70));
        path.lineTo(c + QPointF(0, -110));
        path.closeSubpath();
        p.drawPath(path);
        p.setBrush(d.food.darker(140));
        // The crust ends at 55 + 15 = 70 below the centre, level with the base of the triangle.
        p.drawRect(QRectF(c.x() - 110, c.y() + 55, 220, 15));
        break;
    }
    default: { // a burger from the side
        p.setBrush(QColor(214, 150, 70));
        // The chord is the upper half of its box, so the bun's flat side lies 25 above the centre.
        // The layers below follow downwards: greens from -28, patty from -14, cheese from 20 and
        // lower bun from 30 to 70.
        p.drawChord(QRectF(c.x() - 110, c.y() - 100, 220, 150), 0, 180 * 16);
        p.setBrush(QColor(90, 170, 60));
        p.drawRect(QRectF(c.x() - 115, c.y() - 28, 230, 14));
        p.setBrush(d.food);
        p.drawRoundedRect(QRectF(c.x() - 110, c.y() - 14, 220, 34), 14, 14);
        p.setBrush(QColor(240, 200, 60));
        p.drawRect(QRectF(c.x() - 105, c.y() + 20, 210, 10));
        p.setBrush(QColor(214, 150, 70));
        p.drawRoundedRect(QRectF(c.x() - 110, c.y() + 30, 220, 40), 18, 18);
        break;
    }
    }
    p.setPen(QColor(40, 40, 40));
    p.setFont(font(30));
    p.drawText(QRect(0, size - 70, size, 50), Qt::AlignCenter, QString::fromUtf8(d.name));
    return image;
}

QImage avatar(const Avatar &a)
{
    const int size = 256;
    QImage image(size, size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size, size);
    gradient.setColorAt(0, a.colour.lighter(140));
    gradient.setColorAt(1, a.colour);
    p.fillRect(image.rect(), gradient);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    // The ellipse is centred below the bottom edge, at 268.8 of 256, so only its top shows, from
    // about 179 down, as shoulders.
    p.drawEllipse(QPointF(size / 2.0, size * 1.05), size * 0.45, size * 0.35);
    p.setPen(Qt::white);
    p.setFont(font(96));
    // Moving top and bottom by the same amount shifts the box without resizing it, which centres
    // the initials at 98, above the shoulders.
    p.drawText(image.rect().adjusted(0, -30, 0, -30), Qt::AlignCenter,
               QString::fromUtf8(a.initials));
    return image;
}

QImage logo()
{
    const int size = 256;
    // The only picture with an alpha channel. A new QImage holds uninitialised pixels and the
    // circle does not cover the corners, so the fill must come before painting.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 90, 40));
    p.drawEllipse(QPointF(size / 2.0, size / 2.0), 120, 120);
    p.setPen(Qt::white);
    p.setFont(font(72));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("SIM"));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text needs the GUI application's font support, so this comes before any picture. It
    // also removes Qt's own options, such as -platform, from argc and argv, which is why the
    // arguments are checked afterwards.
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: guest-screen-sim-images <output folder>\n";
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself along with missing parents, and succeeds if it already exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << dir.path() << "\n";
        return 1;
    }

    const Slide greetings[] = {
        { "greeting_1.png", "Добро пожаловать!", "Рады видеть вас снова", QColor(32, 84, 160),
          QColor(110, 40, 140) },
        { "greeting_2.png", "Свежая выпечка", "Каждое утро с 8:00", QColor(200, 120, 40),
          QColor(150, 50, 40) },
        { "greeting_3.png", "Кофе с собой", "Второй напиток за полцены", QColor(40, 130, 100),
          QColor(20, 70, 90) },
    };
    const Slide promotions[] = {
        { "promo_combo.png", "Комбо дня", "Суп, горячее и напиток", QColor(220, 70, 60),
          QColor(120, 30, 60) },
        { "promo_dessert.png", "Десерт в подарок", "При заказе от 1500 ₽",
          QColor(230, 150, 170), QColor(150, 60, 120) },
        { "promo_happy.png", "Счастливые часы", "С 15:00 до 17:00", QColor(250, 190, 60),
          QColor(220, 100, 30) },
        { "promo_lunch.png", "Бизнес-ланч", "Будни с 12:00 до 16:00", QColor(60, 120, 200),
          QColor(30, 50, 120) },
    };
    const Dish dishes[] = {
        { "dish_borscht.png", "Борщ", QColor(250, 232, 220), QColor(170, 30, 40), 0 },
        { "dish_caesar.png", "Цезарь", QColor(232, 244, 226), QColor(200, 210, 120), 1 },
        { "dish_carbonara.png", "Карбонара", QColor(250, 240, 220), QColor(240, 210, 140), 1 },
        { "dish_burger.png", "Бургер", QColor(245, 230, 215), QColor(110, 60, 40), 4 },
        { "dish_pizza.png", "Пицца", QColor(250, 236, 214), QColor(230, 140, 50), 3 },
        { "dish_latte.png", "Латте", QColor(236, 226, 214), QColor(200, 160, 110), 2 },
        { "dish_cheesecake.png", "Чизкейк", QColor(248, 238, 238), QColor(245, 225, 170), 3 },
        { "dish_tea.png", "Чай", QColor(232, 240, 228), QColor(170, 110, 40), 2 },
        { "dish_steak.png", "Стейк", QColor(240, 228, 220), QColor(120, 50, 40), 1 },
        { "dish_salmon.png", "Лосось", QColor(228, 238, 245), QColor(240, 130, 90), 1 },
        { "dish_pancakes.png", "Блины", QColor(250, 244, 228), QColor(230, 180, 90), 0 },
        { "dish_lemonade.png", "Лимонад", QColor(240, 250, 228), QColor(240, 220, 80), 2 },
    };
    const Avatar avatars[] = {
        { "avatar_anna.png", "А", QColor(200, 80, 120) },
        { "avatar_ivan.png", "И", QColor(60, 110, 190) },
    };

    // In the loops below save() stands left of &&, so a failure does not skip later pictures; it
    // only turns the exit code into 1. Code 2 is kept for a missing argument.
    bool ok = true;
    for (const Slide &s : greetings)
        ok = save(slide(s, 1280, 720), dir, s.file) && ok;
    for (const Slide &s : promotions)
        ok = save(slide(s, 768, 512), dir, s.file) && ok;
    for (const Dish &d : dishes)
        ok = save(dish(d), dir, d.file) && ok;
    for (const Avatar &a : avatars)
        ok = save(avatar(a), dir, a.file) && ok;
    ok = save(logo(), dir, "logo.png") && ok;
    return ok ? 0 : 1;
}
