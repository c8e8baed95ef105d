#pragma once
// The pixels of one X window as the X server last got them, kept so that only the rows that
// changed are sent again. Where the server can read our memory (the MIT-SHM extension on a
// local server) they live in a shared memory segment the server copies from; elsewhere in
// memory of ours, sent through the connection.
//
// Xlib is not included here (its macros clash with the window layer's names): the display is
// the opaque _XDisplay and an X window an XID (unsigned long). Every call is made with the
// display's lock held.

#include "platform/gdi/Bitmap.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

struct _XDisplay;

namespace platform::x11 {

// True when the server has the shared memory extension. Whether it can attach a segment of
// ours (a remote server, or one in another IPC namespace, refuses) is learnt at the first
// window's attach, which falls back to the connection when refused: no segment is made only to
// find out.
bool SharedMemoryUsable(_XDisplay* dpy);

// Called by the display's error handler with each error's display and request serial: true
// when the error is the refusal of an attach of ours (noted for it; nothing else to report).
bool NoteSharedMemoryError(_XDisplay* dpy, unsigned long serial);

// Makes, on a helper thread, the shared memory a window of width x height will take its pixels
// through, its pages touched, so that the window's first frame finds it ready. A program that
// knows the size of its first window before making it (from the window's picture) calls it as
// early as it can. The first window that takes shared memory takes it when the size is the
// same; it is freed then otherwise, or when the program ends.
void PrepareSharedPixels(int width, int height);

// Says that PrepareSharedPixels will be called (with a size of 0 x 0 when no window size is to
// be had after all), before the display is opened: the display then attaches the segment at the
// server beside its start (AttachPreparedPixels), and the first window's first frame goes
// without waiting for that answer. Each call is answered by one PrepareSharedPixels.
void ExpectSharedPixels();

// When segments were expected (ExpectSharedPixels): waits until none is expected any more and
// attaches the segments prepared at the server, waiting for its answer (without, the segments
// prepared are left to the first window's attach): underXLock runs its argument with the
// display's lock held. sharedMemory: whether the display's windows use shared memory (no
// attach without); it becomes false when the server refuses. The display calls it on its
// extensions' thread, which the first window's first frame waits for.
void AttachPreparedPixels(_XDisplay* dpy,
                          const std::function<void(const std::function<void()>&)>& underXLock,
                          bool& sharedMemory);

class WindowPixels {
public:
    // Runs [first, last) of rows, top-down.
    using Rows = std::vector<std::pair<int, int>>;

    WindowPixels();
    ~WindowPixels();
    WindowPixels(WindowPixels&& other) noexcept;
    WindowPixels& operator=(WindowPixels&& other) noexcept;
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

    // The rows of bitmap that differ from what was sent (every row when the size changed or
    // nothing was sent yet).
    Rows Changed(const gdi::Bitmap& bitmap) const;
    // Every row of bitmap.
    static Rows All(const gdi::Bitmap& bitmap);
    // Sends those rows of bitmap to the X window (24-bit TrueColor visual, 0x00RRGGBB) and
    // keeps them as sent. sharedMemory: whether the display's windows use shared memory; it
    // becomes false when the server refuses the first segment.
    void Put(_XDisplay* dpy, void* visual, int depth, unsigned long window,
             const gdi::Bitmap& bitmap, const Rows& rows, bool& sharedMemory);
    // The shared memory segment's id (-1 when the pixels go through the connection), for
    // tests.
    int SegmentId() const;
    // Frees the shared memory segment (the X window may already be gone).
    void Release(_XDisplay* dpy);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::x11
