// The codec on the largest picture the viewer writes (239 x 103), the
// bit-string procedures it is built on, and the import window's preview of
// a large photograph. Runs on the offscreen platform so that the QLabel
// progress readout, the picture box and the preview really repaint.

#include "canvas/bitmapfile.h"
#include "codec/bitstrings.h"
#include "ui/labelprogress.h"
#include "canvas/picturebox.h"
#include "canvas/picturecanvas.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "codec/packedbits.h"
#include "picture/packedraster.h"
#include "codec/ti92reader.h"
#include "codec/ti92writer.h"
#include "ui/importwindow.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times the picture codec from several sides over one fixed random picture, and then the import
// window over one synthetic photograph. The encoded picture and the JPEG are each built on first
// use and kept in function-local statics, so benchmarks share the same bytes. Setup stands before
// the timed loop in each benchmark, and the loop holds only the work to be measured. Benchmarks
// that report items processed count pixels, 239 x 103 = 24617 per iteration, so their rates can be
// set side by side. Widgets need the application object that main makes before it runs the
// benchmarks.
constexpr int Width = 239;
constexpr int Height = 103;

// A canvas of random black pixels, about half of them set.
void drawRandom(PictureCanvas &canvas)
{
    // The outer size is two more than the picture each way, while the pixels plotted run from 0 to
    // Width - 1 and 0 to Height - 1.
    canvas.setOuterSize(Width + 2, Height + 2);
    canvas.clear();
    // The fixed seed gives the same pixels in each run, so timings from different builds are of
    // the same picture.
    std::mt19937 gen(92);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (gen() % 2)
                canvas.plotBlack(x, y);
}

const QByteArray &pictureFile()
{
    // The lambda runs once, on the first call, and the result lives until the program ends, which
    // lets callers hold the returned reference.
    static const QByteArray bytes = [] {
        PictureCanvas canvas;
        drawRandom(canvas);
        NoProgress progress;
        return QtBytes(EncodeTi92Picture(canvas, progress, "bench", "main", "").value);
    }();
    return bytes;
}

void decodeInto(benchmark::State &state, PictureCanvas &canvas)
{
    // Fetched before the loop, so that encoding the picture on first use stays out of the timing.
    const QByteArray &bytes = pictureFile();
    for (auto _ : state) {
        // The canvas is cleared inside the loop, so the clearing is part of each figure that comes
        // through here.
        canvas.clear();
        benchmark::DoNotOptimize(LoadTi92Picture(canvas, CoreBytes(bytes)));
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_Decode_Buffer(benchmark::State &state)
{
    PictureCanvas canvas;
    decodeInto(state, canvas);
}
BENCHMARK(BM_Decode_Buffer)->Unit(benchmark::kMicrosecond);

// What the viewer does: every plotted pixel marks the shown box dirty.
void BM_Decode_PictureBox(benchmark::State &state)
{
    PictureBox box;
    box.show();
    decodeInto(state, box.canvas());
    // Runs after the timed loop has ended: whatever the box has left to the event loop is handled
    // here and is not in the figure.
    QCoreApplication::processEvents();
}
BENCHMARK(BM_Decode_PictureBox)->Unit(benchmark::kMicrosecond);

void BM_Decode_File(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.92i");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pictureFile());
    // Closing flushes QFile's buffer, so the loader finds the whole picture when it opens the path
    // itself.
    file.close();
    PictureCanvas canvas;
    for (auto _ : state) {
        canvas.clear();
        benchmark::DoNotOptimize(LoadTi92Picture(canvas, CoreText(path)));
    }
}
BENCHMARK(BM_Decode_File)->Unit(benchmark::kMicrosecond);

// The converter's packed way from the same bytes to a 1-bit raster.
Result<Raster> decodePacked(const QByteArray &bytes)
{
    // The variable found here guides both later steps: reading the picture's fields and unpacking
    // its rows.
    const TiVariable var = FixedTiVariable(CoreBytes(bytes));
    return DecodePackedTiRaster(CoreBytes(bytes), var, ReadTiPictureFields(CoreBytes(bytes), var));
}

void BM_DecodePacked(benchmark::State &state)
{
    const QByteArray bytes = pictureFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePacked(bytes));
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_DecodePacked)->Unit(benchmark::kMicrosecond);

// The canvas is drawn once, outside the loop. Callers differ only in the readout they pass, so the
// difference between their figures is the cost of reporting progress.
void encodeWith(benchmark::State &state, ProgressReadout &progress)
{
    PictureCanvas canvas;
    drawRandom(canvas);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeTi92Picture(canvas, progress, "bench", "main", ""));
    state.SetItemsProcessed(state.iterations() * Width * Height);
}

void BM_Encode_NoProgress(benchmark::State &state)
{
    NoProgress progress;
    encodeWith(state, progress);
}
BENCHMARK(BM_Encode_NoProgress)->Unit(benchmark::kMicrosecond);

// The viewer's readout: a shown label set and repainted once per row.
void BM_Encode_LabelProgress(benchmark::State &state)
{
    QLabel label;
    label.resize(40, 13);
    label.show();
    // The readout works on the label through a pointer, so the label is declared first and
    // outlives it.
    LabelProgress progress(&label);
    encodeWith(state, progress);
}
BENCHMARK(BM_Encode_LabelProgress)->Unit(benchmark::kMicrosecond);

void BM_EncodePacked(benchmark::State &state)
{
    const Raster mono = decodePacked(pictureFile()).value;
    for (auto _ : state) {
        // A new, empty buffer for each iteration, so that each one appends to nothing and pays for
        // its own allocation.
        Bytes bitmap;
        EncodePackedBitmap(mono.line(0), mono.stride, mono.height, mono.width, bitmap);
        benchmark::DoNotOptimize(bitmap);
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_EncodePacked)->Unit(benchmark::kMicrosecond);

// The converter's whole outputs from the same 1-bit picture.
void BM_EncodePackedFile(benchmark::State &state)
{
    const Raster mono = decodePacked(pictureFile()).value;
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodePackedTi92Raster(mono, "bench", "main", ""));
}
BENCHMARK(BM_EncodePackedFile)->Unit(benchmark::kMicrosecond);

void BM_EncodeBlackWhiteBitmap(benchmark::State &state)
{
    const QImage image = ImageOfRaster(decodePacked(pictureFile()).value);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeBlackWhiteBitmap(image));
}
BENCHMARK(BM_EncodeBlackWhiteBitmap)->Unit(benchmark::kMicrosecond);

void BM_Save_File(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.92i");
    PictureCanvas canvas;
    drawRandom(canvas);
    NoProgress progress;
    // Each iteration saves to the same path, so after the first one the file is already there. The
    // temporary folder is removed when the function ends.
    for (auto _ : state)
        benchmark::DoNotOptimize(SaveTi92Picture(canvas, progress, CoreText(path), "bench", "main", ""));
}
BENCHMARK(BM_Save_File)->Unit(benchmark::kMicrosecond);

void BM_ByteToBits(benchmark::State &state)
{
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ByteToBits(n));
        // Runs through 0 to 255 and starts again at 0, so the figure is a mean over all byte
        // values.
        n = (n + 1) & 0xFF;
    }
}
BENCHMARK(BM_ByteToBits);

void BM_WordToBits(benchmark::State &state)
{
    std::int16_t w = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(WordToBits(w));
        // 257 is 0x0101, so a step changes both bytes: 0x0000, 0x0101, 0x0202. Past 32639 the cast
        // wraps to -32640, and as 257 is odd the walk meets all 65536 words before it repeats.
        w = std::int16_t(w + 257);
    }
}
BENCHMARK(BM_WordToBits);

void BM_BitsToByte(benchmark::State &state)
{
    const std::string bits = "10110010";
    for (auto _ : state)
        benchmark::DoNotOptimize(BitsToByte(bits));
}
BENCHMARK(BM_BitsToByte);

void BM_ReadFileByte(benchmark::State &state)
{
    const QByteArray &bytes = pictureFile();
    // The benchmark's argument picks the mode: 3 is hex and 2 is the plain value.
    const ByteMode mode = state.range(0) == 3 ? ByteMode::Hex : ByteMode::Value;
    qint64 offset = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadFileByte(CoreBytes(bytes), offset, mode));
        // Strides of 97 bytes, wrapped at the file's length, spread the reads over the file
        // instead of asking for one byte again and again.
        offset = (offset + 97) % bytes.size();
    }
}
BENCHMARK(BM_ReadFileByte)->Arg(2)->Arg(3);

// A 4000 x 3000 JPEG like a camera's: gradients, shapes and grain, at
// quality 90.
const QByteArray &photoFile()
{
    static const QByteArray bytes = [] {
        QImage photo(4000, 3000, QImage::Format_RGB32);
        QPainter painter(&photo);
        QLinearGradient sky(0, 0, 4000, 3000);
        sky.setColorAt(0, QColor(40, 90, 200));
        sky.setColorAt(1, QColor(250, 200, 120));
        painter.fillRect(photo.rect(), sky);
        std::mt19937 gen(12);
        for (int i = 0; i < 400; ++i) {
            painter.setBrush(QColor::fromRgb(gen() & 0xFFFFFF));
            painter.drawEllipse(int(gen() % 4000), int(gen() % 3000), int(gen() % 600), int(gen() % 600));
        }
        // The painter has to be finished with the image before the loop below writes to its pixels
        // directly.
        painter.end();
        for (int y = 0; y < photo.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
            // The mask keeps the low four bits of red, green and blue, so the grain moves a
            // channel by at most 15: 0xC0 can become 0xCF, but never 0xD0. Such noise keeps the
            // JPEG from compressing like a smooth drawing.
            for (int x = 0; x < photo.width(); ++x)
                line[x] ^= gen() & 0x0F0F0F;
        }
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(photo);
        return jpeg;
    }();
    return bytes;
}

// As the Import command reads a file: at any size Qt's readers take.
constexpr QSize AnySize(1 << 15, 1 << 15);

// From the chosen file's bytes to the import window showing its preview.
void BM_ImportWindowOpen(benchmark::State &state)
{
    const QByteArray &jpeg = photoFile();
    // Decoding, building the window, the first paint and the window's destruction all fall within
    // one iteration.
    for (auto _ : state) {
        const Result<DecodedImage> image = ReadImageData(jpeg, AnySize);
        if (!image.ok()) {
            state.SkipWithError("the photograph cannot be read");
            return;
        }
        ImportWindow window(image->image, QStringLiteral("photo.jpg"));
        window.show();
        // Paints at once instead of leaving the paint to the event loop, which does not run here.
        window.repaint();
        benchmark::DoNotOptimize(window.picture());
    }
}
BENCHMARK(BM_ImportWindowOpen)->Unit(benchmark::kMillisecond);

// One move of a slider: the preview made again from the photograph.
void BM_ImportWindowSlider(benchmark::State &state)
{
    // Decoded once, before the loop: only the slider's effect is timed.
    const Result<DecodedImage> image = ReadImageData(photoFile(), AnySize);
    if (!image.ok()) {
        state.SkipWithError("the photograph cannot be read");
        return;
    }
    ImportWindow window(image->image, QStringLiteral("photo.jpg"));
    window.show();
    // Found by its object name, which has to stay the same here and in the import window.
    auto *brightness = window.findChild<QSlider *>(QStringLiteral("brightness"));
    int step = 0;
    for (auto _ : state) {
        // Alternates 10, 0, 10, 0. QSlider signals only a changed value, so setting the same one
        // twice would time no new preview.
        brightness->setValue(++step % 2 ? 10 : 0);
        window.repaint();
        benchmark::DoNotOptimize(window.picture());
    }
}
BENCHMARK(BM_ImportWindowSlider)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char *argv[])
{
    // Has to come before QApplication, which loads the platform plugin when constructed. A
    // platform already set in the environment is kept, so the benchmarks can also be run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Takes the benchmark library's own options out of argv; anything then left over is reported
    // and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
