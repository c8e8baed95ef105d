#include "platform/ui/x11/X11Pixels.h"

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace platform::x11 {

namespace {

// Rows that differ by less than this many unchanged rows go in one request.
constexpr int kJoinGap = 8;

// A shared memory segment of ours, attached here. It is marked for removal as soon as it is
// made: it goes once both this process and the server have let it go, also when the process
// ends without cleaning up (Linux lets the server attach a segment so marked).
struct Segment {
    int id = -1;
    char* address = nullptr;
    size_t size = 0;
    // Attached at the server already (AttachPreparedPixels), with the attach's segment XID.
    bool attached = false;
    unsigned long seg = 0;
};

std::optional<Segment> MakeSegment(size_t bytes) {
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        return std::nullopt;
    }
    void* address = shmat(id, nullptr, 0);
    shmctl(id, IPC_RMID, nullptr);
    if (address == reinterpret_cast<void*>(-1)) {
        return std::nullopt;
    }
    return Segment{id, static_cast<char*>(address), bytes};
}

void FreeSegment(const Segment& segment) {
    if (segment.address != nullptr) {
        shmdt(segment.address);
    }
}

// Frees a segment, detached first at dpy when it was attached there (dpy null: the server lets
// go of it with the connection).
void Discard(Display* dpy, const Segment& segment) {
    if (segment.attached && dpy != nullptr) {
        XShmSegmentInfo info{};
        info.shmseg = segment.seg;
        XShmDetach(dpy, &info);
    }
    FreeSegment(segment);
}

// Segments made ahead for the first window (PrepareSharedPixels), each by a helper thread, and
// the one of them attached at the server beside the start (AttachPreparedPixels).
class PreparedSegments {
public:
    PreparedSegments() = default;
    ~PreparedSegments() { Take(nullptr, 0); }
    PreparedSegments(const PreparedSegments&) = delete;
    PreparedSegments& operator=(const PreparedSegments&) = delete;

    void Add(size_t bytes) {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::async(std::launch::async, [bytes] {
            std::optional<Segment> segment = MakeSegment(bytes);
            if (segment) {
                // Every page written once: the system gives them now, not while the first frame
                // is copied in.
                const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
                for (size_t i = 0; i < segment->size; i += page) {
                    segment->address[i] = 0;
                }
            }
            return segment;
        }));
    }

    void Expect() {
        std::lock_guard lock(m_mutex);
        ++m_expected;
        m_attachAhead = true;
    }

    void Fulfil() {
        {
            std::lock_guard lock(m_mutex);
            if (m_expected == 0) {
                return;
            }
            --m_expected;
        }
        m_fulfilled.notify_all();
    }

    // When segments were expected (Expect): every segment made or on its way once none is
    // expected any more, waited for. Otherwise none: what is prepared goes to the first window.
    std::vector<Segment> WaitExpected() {
        std::vector<std::future<std::optional<Segment>>> all;
        {
            std::unique_lock lock(m_mutex);
            if (!m_attachAhead) {
                return {};
            }
            m_fulfilled.wait(lock, [this] { return m_expected == 0; });
            m_attachAhead = false;
            all.swap(m_pending);
        }
        std::vector<Segment> segments;
        for (auto& pending : all) {
            if (std::optional<Segment> segment = pending.get()) {
                segments.push_back(*segment);
            }
        }
        return segments;
    }

    // Keeps a segment attached at the server for the first window of its size.
    void KeepAttached(const Segment& segment) {
        std::lock_guard lock(m_mutex);
        m_attached.push_back(segment);
    }

    // The segment of that size, attached or waited for; every other one is freed (detached at
    // dpy when it was attached there: dpy null at the end of the program, when the server
    // lets go of it with the connection).
    std::optional<Segment> Take(_XDisplay* dpy, size_t bytes) {
        std::vector<std::future<std::optional<Segment>>> all;
        std::vector<Segment> attached;
        {
            std::lock_guard lock(m_mutex);
            all.swap(m_pending);
            attached.swap(m_attached);
        }
        for (auto& pending : all) {
            if (const std::optional<Segment> segment = pending.get()) {
                attached.push_back(*segment);
            }
        }
        // An attached one first: its first frame needs no round trip.
        std::stable_sort(attached.begin(), attached.end(), [](const Segment& a, const Segment& b) {
            return a.attached && !b.attached;
        });
        std::optional<Segment> found;
        for (const Segment& segment : attached) {
            if (!found && bytes > 0 && segment.size == bytes) {
                found = segment;
                continue;
            }
            Discard(dpy, segment);
        }
        return found;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_fulfilled;
    int m_expected = 0;
    bool m_attachAhead = false; // segments were expected and are to be attached ahead
    std::vector<std::future<std::optional<Segment>>> m_pending;
    std::vector<Segment> m_attached;
};

PreparedSegments& Prepared() {
    static PreparedSegments prepared; // freed when the program ends
    return prepared;
}

// Attaches waiting for the server's answer: the display and the serial of each, and whether
// the server refused it. The display's error handler may run on any thread that reads the
// connection, so they are kept for every thread.
struct PendingAttach {
    Display* dpy = nullptr;
    unsigned long serial = 0;
    bool refused = false;
};
std::mutex g_attachMutex;
std::vector<PendingAttach>& PendingAttaches() {
    static auto* pending = new std::vector<PendingAttach>;
    return *pending;
}

// Attaches the segment at the server and waits for its answer (XSync): false when refused.
bool AttachAndWait(Display* dpy, XShmSegmentInfo& info) {
    const unsigned long serial = NextRequest(dpy);
    {
        std::lock_guard lock(g_attachMutex);
        PendingAttaches().push_back(PendingAttach{dpy, serial, false});
    }
    XShmAttach(dpy, &info);
    XSync(dpy, False);
    bool refused = false;
    std::lock_guard lock(g_attachMutex);
    auto& pending = PendingAttaches();
    auto it = std::find_if(pending.begin(), pending.end(), [&](const PendingAttach& a) {
        return a.dpy == dpy && a.serial == serial;
    });
    if (it != pending.end()) {
        refused = it->refused;
        pending.erase(it);
    }
    return !refused;
}

} // namespace

bool SharedMemoryUsable(_XDisplay* dpy) {
    return XShmQueryExtension(dpy) == True;
}

bool NoteSharedMemoryError(_XDisplay* dpy, unsigned long serial) {
    std::lock_guard lock(g_attachMutex);
    for (PendingAttach& attach : PendingAttaches()) {
        if (attach.dpy == dpy && attach.serial == serial) {
            attach.refused = true;
            return true;
        }
    }
    return false;
}

void PrepareSharedPixels(int width, int height) {
    if (width > 0 && height > 0) {
        Prepared().Add(static_cast<size_t>(width) * static_cast<size_t>(height) *
                       sizeof(gdi::Pixel));
    }
    Prepared().Fulfil();
}

void ExpectSharedPixels() {
    Prepared().Expect();
}

void AttachPreparedPixels(_XDisplay* dpy,
                          const std::function<void(const std::function<void()>&)>& underXLock,
                          bool& sharedMemory) {
    std::vector<Segment> segments = Prepared().WaitExpected();
    if (segments.empty()) {
        return;
    }
    underXLock([&] {
        for (Segment& segment : segments) {
            if (sharedMemory) {
                XShmSegmentInfo info{};
                info.shmid = segment.id;
                info.shmaddr = segment.address;
                info.readOnly = False;
                if (AttachAndWait(dpy, info)) {
                    segment.attached = true;
                    segment.seg = info.shmseg;
                } else {
                    sharedMemory = false; // the server cannot read our memory: every window
                }
            }
            if (segment.attached) {
                Prepared().KeepAttached(segment);
            } else {
                FreeSegment(segment);
            }
        }
    });
}

struct WindowPixels::Impl {
    int width = 0;
    int height = 0;
    // Shared memory: the image over the segment, and the last request that reads it.
    XImage* image = nullptr;
    XShmSegmentInfo info{};
    unsigned long lastPut = 0;
    // Through the connection: our copy of what was sent.
    std::unique_ptr<gdi::Pixel[]> copy;

    bool HasPixels() const { return image != nullptr || copy != nullptr; }
    gdi::Pixel* Row(int y) {
        if (image != nullptr) {
            return reinterpret_cast<gdi::Pixel*>(
                image->data + static_cast<size_t>(y) * static_cast<size_t>(image->bytes_per_line));
        }
        return copy.get() + static_cast<size_t>(y) * static_cast<size_t>(width);
    }
    const gdi::Pixel* Row(int y) const { return const_cast<Impl*>(this)->Row(y); }

    void Free(Display* dpy) {
        if (image != nullptr) {
            if (dpy != nullptr) {
                XShmDetach(dpy, &info);
            }
            XDestroyImage(image); // the image only: the segment is detached below
            shmdt(info.shmaddr);
            image = nullptr;
            info = XShmSegmentInfo{};
        }
        copy.reset();
        width = 0;
        height = 0;
    }

    // Storage for a width x height window in a shared segment (the one prepared, when there is
    // one of the size); false when none can be made or the server refuses it (refused tells
    // which).
    bool MakeShared(Display* dpy, Visual* visual, int depth, int w, int h,
                    std::optional<Segment> prepared, bool& refused) {
        refused = false;
        image = XShmCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &info,
                                static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (image == nullptr) {
            if (prepared) {
                Discard(dpy, *prepared);
            }
            return false;
        }
        const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(h);
        if (image->bits_per_pixel != 32 || image->bytes_per_line != w * 4) {
            XDestroyImage(image);
            image = nullptr;
            if (prepared) {
                Discard(dpy, *prepared);
            }
            return false;
        }
        if (prepared && prepared->size != bytes) {
            Discard(dpy, *prepared);
            prepared.reset();
        }
        std::optional<Segment> segment = prepared ? prepared : MakeSegment(bytes);
        if (!segment) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        info.shmid = segment->id;
        info.shmaddr = segment->address;
        image->data = info.shmaddr;
        info.readOnly = False;
        if (segment->attached) {
            // Attached beside the start, its answer waited for there.
            info.shmseg = segment->seg;
            return true;
        }
        // The server's answer is waited for: a refused segment must not be drawn from.
        refused = !AttachAndWait(dpy, info);
        if (refused) {
            XDestroyImage(image); // the image only: the segment is detached below
            image = nullptr;
            FreeSegment(*segment);
            info = XShmSegmentInfo{};
            return false;
        }
        return true;
    }
};

WindowPixels::WindowPixels() : m_impl(std::make_unique<Impl>()) {}
WindowPixels::~WindowPixels() {
    if (m_impl) {
        m_impl->Free(nullptr);
    }
}
WindowPixels::WindowPixels(WindowPixels&& other) noexcept = default;
WindowPixels& WindowPixels::operator=(WindowPixels&& other) noexcept = default;

WindowPixels::Rows WindowPixels::All(const gdi::Bitmap& bitmap) {
    Rows rows;
    if (bitmap.Width() > 0 && bitmap.Height() > 0) {
        rows.emplace_back(0, bitmap.Height());
    }
    return rows;
}

WindowPixels::Rows WindowPixels::Changed(const gdi::Bitmap& bitmap) const {
    const Impl& p = *m_impl;
    if (!p.HasPixels() || p.width != bitmap.Width() || p.height != bitmap.Height()) {
        return All(bitmap);
    }
    Rows rows;
    const size_t bytes = static_cast<size_t>(p.width) * sizeof(gdi::Pixel);
    for (int y = 0; y < p.height; ++y) {
        if (std::memcmp(p.Row(y), bitmap.Row(y), bytes) == 0) {
            continue;
        }
        if (!rows.empty() && y - rows.back().second <= kJoinGap) {
            rows.back().second = y + 1;
        } else {
            rows.emplace_back(y, y + 1);
        }
    }
    return rows;
}

void WindowPixels::Put(_XDisplay* dpy, void* visualPointer, int depth, unsigned long window,
                       const gdi::Bitmap& bitmap, const Rows& rows, bool& sharedMemory) {
    Impl& p = *m_impl;
    auto* visual = static_cast<Visual*>(visualPointer);
    const int w = bitmap.Width();
    const int h = bitmap.Height();
    if (w <= 0 || h <= 0 || rows.empty()) {
        return;
    }
    if (!p.HasPixels() || p.width != w || p.height != h) {
        p.Free(dpy);
        // What was prepared for the first window goes now, taken or not.
        std::optional<Segment> prepared = Prepared().Take(
            dpy, static_cast<size_t>(w) * static_cast<size_t>(h) * sizeof(gdi::Pixel));
        bool refused = false;
        if (!sharedMemory && prepared) {
            Discard(dpy, *prepared);
            prepared.reset();
        }
        if (!sharedMemory || !p.MakeShared(dpy, visual, depth, w, h, prepared, refused)) {
            if (refused) {
                sharedMemory = false; // the server cannot read our memory: every window
            }
            // Not cleared: every row is written before it is sent.
            p.copy.reset(new gdi::Pixel[static_cast<size_t>(w) * static_cast<size_t>(h)]);
        }
        p.width = w;
        p.height = h;
    }
    if (p.image != nullptr && LastKnownRequestProcessed(dpy) < p.lastPut) {
        // The server may still be reading the segment for the last request.
        XSync(dpy, False);
    }
    const size_t bytes = static_cast<size_t>(w) * sizeof(gdi::Pixel);
    for (const auto& [first, last] : rows) {
        for (int y = first; y < last; ++y) {
            std::memcpy(p.Row(y), bitmap.Row(y), bytes);
        }
    }
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    for (const auto& [first, last] : rows) {
        const auto count = static_cast<unsigned>(last - first);
        if (p.image != nullptr) {
            p.lastPut = NextRequest(dpy);
            XShmPutImage(dpy, window, gc, p.image, 0, first, 0, first, static_cast<unsigned>(w),
                         count, False);
            continue;
        }
        // The image borrows our rows: 0x00RRGGBB words are the 24-bit TrueColor visual's pixel
        // values in the machine's byte order.
        XImage* image = XCreateImage(dpy, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(p.Row(first)),
                                     static_cast<unsigned>(w), count, 32, w * 4);
        if (image == nullptr) {
            continue;
        }
        image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
        XPutImage(dpy, window, gc, image, 0, 0, 0, first, static_cast<unsigned>(w), count);
        image->data = nullptr;
        XDestroyImage(image);
    }
    XFreeGC(dpy, gc);
}

void WindowPixels::Release(_XDisplay* dpy) {
    m_impl->Free(dpy);
}

int WindowPixels::SegmentId() const {
    return m_impl->image != nullptr ? m_impl->info.shmid : -1;
}

} // namespace platform::x11
