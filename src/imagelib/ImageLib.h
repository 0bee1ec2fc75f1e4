#pragma once
// Image files and image file dialogs: BMP and JPEG as the program's own
// formats, PNG and TIFF because Qt has them. The format follows the
// extension on writing and the content on reading.

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace imagelib {

// Raises Qt's allocation limit so that camera and stitched pictures beyond
// 128 MB can be read; called once at start, harmless to call again.
void InitImageLibrary();

// Qt's own (non-native) dialogs, so that they look the same everywhere and can
// be driven by tests. The open dialog returns the chosen full paths in the
// dialog's order, or an empty list when cancelled.
QStringList OpenImagesDialog(const QString &title, const QString &initialFolder,
                             QWidget *parent = nullptr);
// Returns the chosen full file name, or a null string when cancelled.
QString SaveImageDialog(const QString &title, const QString &initialFile,
                        QWidget *parent = nullptr);

// Reads the file at full size into `image` (32-bit RGB, EXIF orientation
// applied). Reuses the buffer of `image` when size and format allow;
// otherwise frees it before decoding, so that the old and the new picture
// never take memory together. On failure `image` is empty (never part old,
// part new) and `error` (if given) tells why in words for the user.
bool LoadImageFile(const QString &path, QImage &image, QString *error = nullptr);

// Writes `image` in the format of the extension of `path`. `dotsPerMetre` > 0
// is stored as the file's resolution (else the image's own). Written through a temporary file so an
// existing file is never left half-written. On failure nothing is changed on
// disk and `error` tells why.
// `note` (the picture's scale) is written beside the resolution where the
// format has room (see BandedImageWriter::Create).
bool SaveImageFile(const QString &path, const QImage &image, QString *error = nullptr,
                   double dotsPerMetre = 0.0, const QString &note = {});

// The picture reduced to fit a box of boxW x boxH with its proportions kept,
// using the decoder's reduced decoding where it has one (JPEG); 32-bit RGB,
// EXIF orientation applied and transparent parts on white, as the full
// picture. Returns a null image when the file cannot be read.
QImage LoadImageThumbnail(const QString &path, int boxW, int boxH);

// `picture` reduced to fit a box of boxW x boxH with its proportions kept
// (32-bit RGB, transparent parts on white), by averaging; safe to call on
// any thread without making the windows' painting wait.
QImage ReducedToFit(const QImage &picture, int boxW, int boxH);

// The quality the program writes JPEG files with: high, since these are
// measurement pictures, yet a fraction of the size of a lossless file.
constexpr int JpegQuality = 95;

// The memory a decode of `path` takes at once, from the file's header: the
// decoded picture in the decoder's format, and its 32-bit copy when that
// differs. With a valid `box` (a thumbnail), the reduced picture where the
// decoder reads reduced (JPEG), else the full one. 0 when the header cannot
// be read.
qint64 DecodeBytes(const QString &path, QSize box = QSize());

// True when `path` is a JPEG whose data stops before its end marker (a file
// cut short by a copy or a card pulled too early). Its decoder gives the
// part it read and fills the rest grey, without a word; the caller says so.
bool FileEndsEarly(const QString &path);

// True when the extension of `path` names a format we can write.
bool IsWritableImageName(const QString &path);

}  // namespace imagelib
