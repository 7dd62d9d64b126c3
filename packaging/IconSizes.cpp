// vesk-icon-sizes: the PNG sizes of one icon for the hicolor theme, made from
// its XPM drawings in res/icons/ while the program is built.
//
//     vesk-icon-sizes OUTPUT_DIR NAME SIZES DRAWING.xpm...
//
// writes OUTPUT_DIR/<size>x<size>/NAME.png for each size in SIZES ("16,32,48").
// A size that has a drawing of its own is that drawing, pixel for pixel; any
// other is the largest drawing scaled: pixel for pixel by a whole multiple
// (64 and 128 from 32 stay sharp), smoothly otherwise (48 from 32).
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "vesk-icon-sizes: %s\n", qPrintable(message));
    return 1;
}

QImage Scaled(const QImage& drawing, int size) {
    const int from = drawing.width();
    const Qt::TransformationMode mode =
        size % from == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
    return drawing.scaled(size, size, Qt::IgnoreAspectRatio, mode);
}

bool WritePng(const QImage& image, const QString& path) {
    QSaveFile file(path); // an interrupted build leaves no half-written icon
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, "png");
    return writer.write(image) && file.commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        return Fail("usage: vesk-icon-sizes OUTPUT_DIR NAME SIZES DRAWING.xpm...");
    }
    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);

    std::map<int, QImage> drawings; // by size, square
    for (int i = 4; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QImage image(path, "xpm");
        if (image.isNull() || image.width() != image.height()) {
            return Fail(path + " is not a square XPM image");
        }
        drawings[image.width()] = image.convertToFormat(QImage::Format_ARGB32);
    }
    const QImage& largest = drawings.rbegin()->second;

    for (const QString& text : QString::fromLocal8Bit(argv[3]).split(u',')) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size <= 0 || QString::number(size) != text) {
            return Fail("not a size: " + text);
        }
        const auto own = drawings.find(size);
        const QImage image = own != drawings.end() ? own->second : Scaled(largest, size);
        const QString folder = outputDir + u'/' + text + u'x' + text;
        const QString path = folder + u'/' + name + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !WritePng(image, path)) {
            return Fail("cannot write " + path);
        }
    }
    return 0;
}
