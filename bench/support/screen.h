#pragma once
// A program's window on a harness's display, read back from the display server: found, focused,
// read and sent keys, for benchmarks that time what is on screen.

#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/browser_runs.h"

// Last: X11's macros clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace vesk::bench {

using namespace std::chrono_literals;

// Every 4th pixel across and down.
constexpr int kStep = 4;
// A blinking caret (a pixel or two wide, some 20 high) covers at most one sampled column and a few
// sampled rows; a new tab, page or field changes far more. An image differs when more samples than
// this do.
constexpr int kCaretSamples = 24;
// Between two reads of the window: the programs need the display server and the processors too.
constexpr auto kPoll = 1ms;

inline double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

// A window's pixels at every kStep-th column of every kStep-th row.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> samples;
};

inline bool differs(const Frame& a, const Frame& b) {
    if (a.width != b.width || a.height != b.height) return true;
    int count = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) count += a.samples[i] != b.samples[i];
    return count > kCaretSamples;
}

// A failed request (a window that went away or changed size under a read) answers nothing
// instead of ending this process.
inline int ignoreError(Display*, XErrorEvent*) { return 0; }

// The program's window on the harness's display: found, focused, read and sent keys.
class WindowOnScreen {
public:
    explicit WindowOnScreen(const std::string& name) : display_(XOpenDisplay(name.c_str())) {
        XSetErrorHandler(ignoreError);
    }
    ~WindowOnScreen() {
        if (!display_) return;
        release();
        XCloseDisplay(display_);
    }
    WindowOnScreen(const WindowOnScreen&) = delete;
    WindowOnScreen& operator=(const WindowOnScreen&) = delete;

    // The largest viewable top-level window, waiting for one to appear.
    bool findWindow(std::chrono::seconds limit) {
        auto end = Clock::now() + limit;
        while (display_ && Clock::now() < end) {
            window_ = largestViewable();
            if (window_) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // Gives the window the keyboard unless it has it; answers whether it has it.
    bool focus() {
        auto end = Clock::now() + 2s;
        while (Clock::now() < end) {
            Window focused = 0;
            int revert = 0;
            XGetInputFocus(display_, &focused, &revert);
            if (focused == window_) return true;
            XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
            XSync(display_, False);
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The window as shown, or nothing when it is not viewable or the image is not of its size.
    std::optional<Frame> capture() {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display_, window_, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        XImage* image = read(attributes);
        if (!image || image->width != attributes.width || image->height != attributes.height) return std::nullopt;
        Frame frame{image->width, image->height, {}};
        frame.samples.reserve(static_cast<std::size_t>((image->width / kStep + 1) * (image->height / kStep + 1)));
        const bool direct = image->bits_per_pixel == 32;
        for (int y = 0; y < image->height; y += kStep) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(image->data + y * image->bytes_per_line);
            for (int x = 0; x < image->width; x += kStep) {
                // Only the colour: the padding byte of a 24-bit depth is not defined.
                auto pixel = direct ? row[x] : static_cast<std::uint32_t>(XGetPixel(image, x, y));
                frame.samples.push_back(pixel & 0xffffffu);
            }
        }
        return frame;
    }

    // Presses and releases Ctrl with `key`; answers when the events left for the server.
    Clock::time_point pressWithControl(KeySym key) {
        KeyCode control = XKeysymToKeycode(display_, XK_Control_L);
        KeyCode code = XKeysymToKeycode(display_, key);
        XTestFakeKeyEvent(display_, control, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XTestFakeKeyEvent(display_, control, False, CurrentTime);
        XFlush(display_);
        return Clock::now();
    }

    // Reads the window until `done` holds for a frame, every kPoll; answers when that frame
    // arrived, or nothing by the limit.
    template <typename Done>
    std::optional<Clock::time_point> waitFor(Done done, Clock::duration limit) {
        auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            auto frame = capture();
            auto at = Clock::now();
            if (frame && done(*frame)) return at;
            std::this_thread::sleep_for(kPoll);
        }
        return std::nullopt;
    }

    // The window once it has not changed for `quiet`, or as it is when the limit passed.
    std::optional<Frame> settled(Clock::duration quiet, Clock::duration limit) {
        auto end = Clock::now() + limit;
        auto last = capture();
        auto since = Clock::now();
        while (Clock::now() < end) {
            std::this_thread::sleep_for(10ms);
            auto frame = capture();
            if (!frame) continue;
            if (!last || differs(*last, *frame)) {
                last = std::move(frame);
                since = Clock::now();
            } else if (Clock::now() - since >= quiet) {
                break;
            }
        }
        return last;
    }

private:
    // The window's image in memory shared with the server, which then copies it there instead of
    // sending it over the socket; a fresh image when the window's size changed.
    XImage* read(const XWindowAttributes& attributes) {
        if (!image_ || image_->width != attributes.width || image_->height != attributes.height) {
            release();
            image_ = XShmCreateImage(display_, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                     nullptr, &shared_, static_cast<unsigned>(attributes.width),
                                     static_cast<unsigned>(attributes.height));
            if (!image_) return nullptr;
            shared_.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image_->bytes_per_line) * image_->height,
                                   IPC_CREAT | 0600);
            shared_.shmaddr = image_->data = static_cast<char*>(shmat(shared_.shmid, nullptr, 0));
            shared_.readOnly = False;
            XShmAttach(display_, &shared_);
            XSync(display_, False);
            // Freed once both sides detached.
            shmctl(shared_.shmid, IPC_RMID, nullptr);
        }
        return XShmGetImage(display_, window_, image_, 0, 0, AllPlanes) ? image_ : nullptr;
    }

    void release() {
        if (!image_) return;
        XShmDetach(display_, &shared_);
        XDestroyImage(image_);
        shmdt(shared_.shmaddr);
        image_ = nullptr;
    }

    Window largestViewable() {
        Window root = DefaultRootWindow(display_), parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, root, &root, &parent, &children, &count)) return 0;
        Window largest = 0;
        long largestArea = 0;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            long area = static_cast<long>(attributes.width) * attributes.height;
            if (area > largestArea) {
                largest = children[i];
                largestArea = area;
            }
        }
        if (children) XFree(children);
        return largest;
    }

    Display* display_;
    Window window_ = 0;
    XImage* image_ = nullptr;
    XShmSegmentInfo shared_{};
};

}  // namespace vesk::bench
