// Film looks, quick effects, noise reduction and the conversions around their
// runs give the same bytes with their work spread over worker pools as on
// the calling thread alone, on seeded random pictures of odd sizes and
// strides. Also run under ThreadSanitizer.
#include "IQBGRData.h"
#include "IQBandPool.h"
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQFilmEngine.h"
#include "IQImageConvert.h"
#include "bridge_test_util.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An operation on a 24-bit B,G,R picture, run with a thread count (0: worker
// pools, 1: the calling thread); returns the bytes it made.
struct Operation {
    // The name goes only into the failure message, so a mismatch tells which operation and which
    // size broke.
    std::string name;
    std::function<Bytes(const testimg::Image& bgr, int threads)> run;
};

// One set of film settings; filmRun hands each number to the engine setter of the same meaning,
// and the name labels failures.
struct FilmLook {
    const char* name;
    int type, lut, grain, contrast, saturation, special;
    double grainScale;
};

// Renders one look with an engine of its own, so nothing is carried over from an earlier run and
// two calls can overlap on different threads. The thread count is set before init, and the look is
// set between init and process.
Bytes filmRun(const FilmLook& look, const testimg::Image& img, int threads)
{
    IQFilmEngine film;
    EXPECT_TRUE(film.hasFilmData());
    film.setThreadCount(threads);
    EXPECT_EQ(film.init(img.data.data(), img.width, img.height, img.stride, 0), 0);
    film.setFilmType(look.type);
    film.selectLut(look.lut);
    film.selectGrain(look.grain);
    film.setContrast(look.contrast);
    film.setSaturation(look.saturation);
    film.setSpecial(look.special);
    film.setGrainScale(look.grainScale);
    // Rows start one byte past an aligned address.
    std::vector<uint8_t> block(img.data.size() + 1, 0);
    // The output uses the source's stride. The block is one byte longer than the picture, so the
    // shifted last row still ends inside it.
    EXPECT_EQ(film.process(block.data() + 1, img.width, img.height, img.stride), 0) << look.name;
    // Drops the leading byte again, so that index i here and in img.data mean the same place.
    const Bytes out(block.begin() + 1, block.end());
    // The look did something (else the comparison proves little).
    if (img.width * img.height > 1) {
        // The 1x1 size is exempt, since a single pixel may come out as it went in.
        EXPECT_NE(out, img.data) << look.name;
    }
    return out;
}

// Renders one effect with a fresh engine into a buffer laid out like the source. The buffer starts
// as zeros, so row bytes the render leaves alone are equal in two runs and cannot cause a false
// mismatch.
Bytes effectRun(int effect, const testimg::Image& img, int threads)
{
    IQEffectEngine engine;
    engine.setThreadCount(threads);
    engine.setSource(img.data.data(), img.width, img.height, img.stride);
    engine.setEffect(effect);
    Bytes out(img.data.size(), 0);
    EXPECT_EQ(engine.render(out.data(), img.width, img.height, img.stride), 0) << "effect " << effect;
    return out;
}

// The picture as a packed 4:2:2 record of the engine's width.
struct Record {
    // Zeroed first; format, width and height must be filled in before the allocation, which is
    // given nothing but this record to work from.
    OffscreenImage rec{};
    explicit Record(const testimg::Image& img)
    {
        rec.format = FORMAT_YUY2;
        rec.width = engineWidthFor(img.width);
        rec.height = img.height;
        EXPECT_TRUE(allocOffscreenImage(&rec));
        QImage argb = bridgetest::argbFrom(img);
        EXPECT_NE(imageToOffscreen(argb, &rec), nullptr);
    }
    // The record owns its planes, so it must not be copied: two copies would release the same
    // planes.
    ~Record() { releaseOffscreenImage(&rec); }
    // Takes whole rows by pitch, so comparisons also cover bytes past the last pixel. Plane 0 is
    // enough because the packed format keeps all its samples there.
    Bytes bytes() const { return Bytes(rec.plane[0], rec.plane[0] + size_t(rec.pitch[0]) * rec.height); }
};

Bytes denoiseRun(const testimg::Image& img, int threads)
{
    const Record src(img);
    // The destination starts with the same picture as the source, so bytes the engine does not
    // write are the same for both thread counts.
    Record dst(img);
    IQDenoiseEngine engine;
    engine.setThreadCount(threads);
    engine.setLuminance(70);
    engine.setChrominance(60);
    engine.setSharpness(30);
    // A one-row picture has nothing to filter and is handed back as it is;
    // the status is compared with the bytes.
    const int status = engine.process(&src.rec, &dst.rec);
    EXPECT_EQ(status, 0);
    Bytes out = dst.bytes();
    // Appended as one more byte, so the caller's single comparison covers the status too.
    out.push_back(static_cast<uint8_t>(status));
    return out;
}

// Copies only width * depth / 8 bytes of each row, because QImage pads scan lines to four bytes
// and the padding need not be set. An RGB888 row of 5 pixels takes 16 bytes, of which 15 are kept.
Bytes imageBytes(const QImage& img)
{
    Bytes out;
    for (int y = 0; y < img.height(); ++y)
        out.insert(out.end(), img.constScanLine(y), img.constScanLine(y) + img.width() * img.depth() / 8);
    return out;
}

Bytes bgrToImageRun(const testimg::Image& img, int threads)
{
    std::unique_ptr<IQBGRData> bgr(IQBGRData::create(img.width, img.height));
    // Copied row by row, since the buffer's bytesPerLine need not equal the picture's stride.
    for (int y = 0; y < img.height; ++y)
        std::memcpy(bgr->data + y * bgr->bytesPerLine, img.row(y), size_t(img.width) * 3);
    // The conversions have no engine to carry a thread count, so the pool itself is told and
    // passed in.
    IQBandPool bands;
    bands.setThreadCount(threads);
    QImage out(img.width, img.height, QImage::Format_RGB888);
    EXPECT_TRUE(bgrToImage(bgr.get(), &out, &bands));
    return imageBytes(out);
}

Bytes recordToImageRun(const testimg::Image& img, int threads)
{
    const Record rec(img);
    IQBandPool bands;
    bands.setThreadCount(threads);
    QImage out(img.width, img.height, QImage::Format_ARGB32);
    EXPECT_TRUE(offscreenToImage(&rec.rec, &out, &bands));
    return imageBytes(out);
}

Bytes bgrToRecordRun(const testimg::Image& img, int threads)
{
    std::unique_ptr<IQBGRData> bgr(IQBGRData::create(img.width, img.height));
    for (int y = 0; y < img.height; ++y)
        std::memcpy(bgr->data + y * bgr->bytesPerLine, img.row(y), size_t(img.width) * 3);
    // Building the record from the same picture gives it its size and storage; the conversion
    // under test then writes over it.
    Record rec(img);
    IQBandPool bands;
    bands.setThreadCount(threads);
    EXPECT_TRUE(bgrToOffscreen(bgr.get(), &rec.rec, &bands));
    return rec.bytes();
}

Bytes recordToBgrRun(const testimg::Image& img, int threads)
{
    const Record rec(img);
    std::unique_ptr<IQBGRData> bgr(IQBGRData::create(img.width, img.height));
    IQBandPool bands;
    bands.setThreadCount(threads);
    EXPECT_TRUE(offscreenToBgr(&rec.rec, bgr.get(), &bands));
    Bytes out;
    // Only the three bytes of each pixel are collected; what lies between the rows is not part of
    // the result.
    for (int y = 0; y < img.height; ++y)
        out.insert(out.end(), bgr->data + y * bgr->bytesPerLine, bgr->data + y * bgr->bytesPerLine + img.width * 3);
    return out;
}

// A 4:2:0 record of the picture's even part (rows in pairs) into an image.
Bytes planarToImageRun(const testimg::Image& img, int threads)
{
    // Clears the lowest bit to round down to even, as 4:2:0 shares colour between two columns and
    // two rows: 63x37 becomes 62x36.
    const int w = img.width & ~1, h = img.height & ~1;
    // Of the sizes below only 1x1 ends here, as 0x0. Both thread counts then return the same empty
    // result.
    if (w < 2 || h < 2)
        return Bytes();
    OffscreenImage rec{};
    rec.format = FORMAT_I420;
    rec.width = w;
    rec.height = h;
    EXPECT_TRUE(allocOffscreenImage(&rec));
    // Cropped to the even size so that picture and record agree.
    QImage argb = bridgetest::argbFrom(img).copy(0, 0, w, h);
    EXPECT_NE(imageToOffscreen(argb, &rec), nullptr);
    IQBandPool bands;
    bands.setThreadCount(threads);
    QImage out(w, h, QImage::Format_ARGB32);
    EXPECT_TRUE(offscreenToImage(&rec, &out, &bands));
    // This record is not held by the Record type, so it has to be released by hand.
    releaseOffscreenImage(&rec);
    return imageBytes(out);
}

Bytes recordCopyRun(const testimg::Image& img, int threads)
{
    const Record src(img);
    // The destination first gets a picture in which every byte differs from the source's, since
    // the XOR flips four bits of each. A copy that did nothing would then be noticed by the
    // comparison below.
    testimg::Image other = img;
    for (uint8_t& b : other.data)
        b = static_cast<uint8_t>(b ^ 0x5A);
    Record dst(other);
    IQBandPool bands;
    bands.setThreadCount(threads);
    EXPECT_TRUE(copyOffscreenImage(&src.rec, &dst.rec, &bands));
    EXPECT_EQ(dst.bytes(), src.bytes());
    return dst.bytes();
}

std::vector<Operation> operations()
{
    std::vector<Operation> ops;
    // Static because the lambdas below capture a reference to an element and are called after this
    // function has returned; a local array would be gone by then.
    static const FilmLook looks[] = {
        {"film table", 1, 5, 0, 0, 0, 0, 1.0},
        {"colour grain, bilinear size", 1, 3, 1, 2, 1, 3, 1.0},
        {"grain without resize", 1, 0, 3, 0, 0, 0, 1.0},
        {"mono grain", 3, 18, 13, 4, 0, 0, 1.0},
        {"large B-spline grain", 2, 14, 10, 0, 2, 0, 8.0},
    };
    for (const FilmLook& look : looks)
        ops.push_back({std::string("film: ") + look.name,
                       [&look](const testimg::Image& img, int threads) { return filmRun(look, img, threads); }});
    // Here the number is captured by value, because the loop variable ends with the loop. Running
    // to EffectCount takes in effects added later.
    for (int e = 0; e < IQEffectEngine::EffectCount; ++e)
        ops.push_back({"effect " + std::to_string(e),
                       [e](const testimg::Image& img, int threads) { return effectRun(e, img, threads); }});
    ops.push_back({"noise reduction", denoiseRun});
    ops.push_back({"24-bit buffer to image", bgrToImageRun});
    ops.push_back({"4:2:2 record to image", recordToImageRun});
    ops.push_back({"4:2:0 record to image", planarToImageRun});
    ops.push_back({"24-bit buffer to 4:2:2 record", bgrToRecordRun});
    ops.push_back({"4:2:2 record to 24-bit buffer", recordToBgrRun});
    ops.push_back({"4:2:2 record copy", recordCopyRun});
    return ops;
}

struct Size {
    int width, height, extraStride;
};
// Odd widths, very few rows, very narrow pictures and one tight, even size; the last number is the
// extra bytes per row passed to the picture maker.
const Size kSizes[] = {{63, 37, 5}, {64, 64, 0}, {1, 1, 0}, {17, 2, 3}, {5, 63, 1}, {33, 16, 7}, {2, 40, 2}};

} // namespace

TEST(RunThreads, PoolsAndOneThreadGiveTheSameBytes)
{
    uint32_t seed = 91;
    for (const Size& s : kSizes) {
        // The seed moves on with each size but starts at a fixed value, so a failure comes back
        // with the same picture on the next run.
        const testimg::Image img = testimg::random(s.width, s.height, 3, seed++, s.extraStride);
        for (const Operation& op : operations()) {
            const Bytes one = op.run(img, 1);
            const Bytes pool = op.run(img, 0);
            EXPECT_EQ(one, pool) << op.name << " on " << s.width << "x" << s.height;
        }
    }
}

// The banded effect render against the effect routines on the whole image
// (what the Effect tab's previews show), with the R,G,B result turned into
// B,G,R; only the pixels are compared.
TEST(RunThreads, BandedEffectsMatchTheWholeImageRoutines)
{
    uint32_t seed = 7;
    for (const Size& s : kSizes) {
        const testimg::Image img = testimg::random(s.width, s.height, 3, seed++, s.extraStride);
        IQEffectEngine engine;
        engine.setSource(img.data.data(), img.width, img.height, img.stride);
        const QImage source = engine.sourceImage();
        for (int e = 0; e < IQEffectEngine::EffectCount; ++e) {
            // Converted to three bytes per pixel in R,G,B order, so that both sides can be indexed
            // by 3 * x.
            const QImage whole = IQEffectEngine::apply(source, e).convertToFormat(QImage::Format_RGB888);
            const Bytes banded = effectRun(e, img, 0);
            for (int y = 0; y < img.height; ++y)
                for (int x = 0; x < img.width; ++x) {
                    // The two pictures have different row lengths: QImage aligns its scan lines,
                    // while the banded result keeps the source's stride.
                    const uint8_t* want = whole.constScanLine(y) + 3 * x;
                    const uint8_t* got = banded.data() + size_t(y) * img.stride + 3 * x;
                    // Blue is byte 0 in the result and byte 2 in the QImage, so the outer two
                    // channels are compared crosswise.
                    ASSERT_TRUE(got[0] == want[2] && got[1] == want[1] && got[2] == want[0])
                        << "effect " << e << " at " << x << "," << y << " of " << s.width << "x" << s.height;
                }
        }
    }
}

// Film renders of two photos may overlap (the last one of a photo finishes in
// the background after the next photo is loaded); each still gets the grain
// it gets alone.
TEST(RunThreads, OverlappingFilmRendersKeepTheirGrain)
{
    const testimg::Image a = testimg::random(61, 47, 3, 3u, 1);
    const testimg::Image b = testimg::random(64, 64, 3, 4u);
    const FilmLook colour{"colour grain", 1, 3, 1, 0, 0, 0, 1.0};
    const FilmLook mono{"mono grain", 3, 18, 13, 0, 0, 0, 8.0};
    // The expected bytes are made on one thread, before anything overlaps.
    const Bytes wantA = filmRun(colour, a, 1);
    const Bytes wantB = filmRun(mono, b, 1);
    // Repeated because how the two renders interleave differs from round to round.
    for (int round = 0; round < 10; ++round) {
        Bytes gotA;
        std::thread other([&] { gotA = filmRun(colour, a, 0); });
        const Bytes gotB = filmRun(mono, b, 0);
        // Must come before the asserts: gotA is written by the other thread, and an assert that
        // returned early would destroy a thread still joinable, which ends the program.
        other.join();
        ASSERT_EQ(gotA, wantA) << round;
        ASSERT_EQ(gotB, wantB) << round;
    }
}
