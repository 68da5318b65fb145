// LibRaw's reader over a file held in memory, with a bound on how much work
// one LibRaw call may spend reading it.
//
// Some damaged files send LibRaw's parsers into loops that read the same few
// bytes (or the end of the file) hundreds of millions of times: a cut-off
// Phase One file keeps an open busy for minutes, a CR3 with a box that holds
// itself recurses for longer. Every read, seek and character fetch is charged
// (the bytes delivered, at least one per call); once a call has spent its
// allowance, a generous multiple of the file size, or has run past its
// deadline, the stream stops the parse with LibRaw's own I/O error, and the
// LibRaw call returns LIBRAW_IO_ERROR like for any truncated file.
//
// The stream also notes when a call wanted data from beyond the end of the
// file: many of LibRaw's raw decoders read on through a file cut short
// without saying so, and the missing part of the picture comes out black or
// as noise.
#pragma once

#include <libraw/libraw_datastream.h>

#include <atomic>
#include <chrono>
#include <cstdint>

class RawReadStream : public LibRaw_buffer_datastream
{
public:
    // The allowance of one LibRaw call: this many units plus kBudgetPerByte
    // for every byte of the file. A whole decode reads the file once or twice.
    static constexpr uint64_t kBudgetFloor = uint64_t(4) << 20;
    static constexpr uint64_t kBudgetPerByte = 32;
    // Wall-clock limit of one LibRaw call, against loops that read little.
    static constexpr std::chrono::seconds kCallTime { 20 };
    // Bytes a call may ask for past the end of the file before its data count
    // as cut short: decoders that read in blocks ask for the rest of their
    // last block (at most 64 KiB) even in a whole file whose data end with it.
    static constexpr uint64_t kReadAheadSlack = uint64_t(64) << 10;

    // `data` stays owned by the caller and must outlive the stream.
    RawReadStream(char* data, size_t size);

    // Starts a new allowance and deadline; called before each LibRaw call that
    // reads the file (open, unpack, preview unpack).
    void startCall();
    // True once a call ran out of allowance or time.
    bool stopped() const { return stopped_; }
    uint64_t budget() const { return budget_; }
    // What the current call has been charged so far: at least the bytes it
    // was given.
    uint64_t spent() const { return spent_; }
    // True when the current call wanted data from beyond the end of the file:
    // it positioned the stream past the end, or asked for more than
    // kReadAheadSlack bytes that the file does not have.
    bool ranPastEnd() const;

    int read(void* ptr, size_t size, size_t count) override;
    int seek(INT64 offset, int whence) override;
    int get_char() override;
    char* gets(char* s, int size) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override;

private:
    // Charges `units`; false when the call is over its allowance or deadline.
    // Throws LibRaw's I/O error then, except inside one of LibRaw's parallel
    // regions, where an exception cannot travel: there the stream only looks
    // empty, and the next call outside the region throws.
    bool charge(uint64_t units);
    // Notes `bytes` asked for past the end of the file.
    void noteMissing(uint64_t bytes);


    uint64_t budget_ = 0;
    uint64_t spent_ = 0;
    uint32_t calls_ = 0;
    bool stopped_ = false;
    std::chrono::steady_clock::time_point deadline_;
    // Written from LibRaw's parallel regions too.
    std::atomic<uint64_t> missing_ { 0 };
    std::atomic<bool> seekedPastEnd_ { false };
};
