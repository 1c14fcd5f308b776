#include "OutsideWatch.h"
#include "ShownProbe.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <time.h>

namespace lexivox::bench {

namespace {

// The window's pixels in blocks of 8 x 8, each the mean of its channels: small
// enough to keep one per poll, fine enough to see a word or a picture appear.
using Fingerprint = std::vector<quint8>;

struct Connection
{
    explicit Connection(const QString &display) : c(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~Connection() { xcb_disconnect(c); }
    xcb_connection_t *c;
};

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<uint32_t> windowPid(xcb_connection_t *c, xcb_window_t window, xcb_atom_t pidAtom)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<uint32_t *>(xcb_get_property_value(reply.get()));
}

// The mapped top-level window of `pid`, or XCB_WINDOW_NONE.
xcb_window_t findWindow(xcb_connection_t *c, xcb_window_t root, xcb_atom_t pidAtom, pid_t pid)
{
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    for (int i = 0; i < count; ++i) {
        const auto owner = windowPid(c, children[i], pidAtom);
        if (!owner || *owner != static_cast<uint32_t>(pid))
            continue;
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr), &std::free);
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            return children[i];
    }
    return XCB_WINDOW_NONE;
}

std::optional<Fingerprint> fingerprint(xcb_connection_t *c, xcb_window_t window)
{
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
    if (!geometry || geometry->width == 0 || geometry->height == 0)
        return std::nullopt;
    const int w = geometry->width;
    const int h = geometry->height;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<uint16_t>(w),
                                          static_cast<uint16_t>(h), ~0u),
                            nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < w * h * 4)
        return std::nullopt;
    const uint8_t *pixels = xcb_get_image_data(image.get());
    const int bw = (w + 7) / 8;
    const int bh = (h + 7) / 8;
    std::vector<unsigned> sums(static_cast<std::size_t>(bw * bh) * 3, 0);
    std::vector<unsigned> counts(static_cast<std::size_t>(bw * bh), 0);
    for (int y = 0; y < h; ++y) {
        const uint8_t *line = pixels + static_cast<std::size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const std::size_t block = static_cast<std::size_t>((y / 8) * bw + x / 8);
            sums[block * 3] += line[x * 4];
            sums[block * 3 + 1] += line[x * 4 + 1];
            sums[block * 3 + 2] += line[x * 4 + 2];
            ++counts[block];
        }
    }
    Fingerprint print(sums.size());
    for (std::size_t i = 0; i < sums.size(); ++i)
        print[i] = static_cast<quint8>(sums[i] / counts[i / 3]);
    return print;
}

// Whether `a` looks like `b`: nearly every block within a few levels.
bool alike(const Fingerprint &a, const Fingerprint &b)
{
    if (a.size() != b.size())
        return false;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differing += std::abs(int(a[i]) - int(b[i])) > 6;
    return differing <= a.size() / 200;
}

} // namespace

OutsideWatch watchFirstPaint(const QString &display, pid_t pid, int settleMs, int timeoutMs)
{
    OutsideWatch watch;
    Connection connection(display);
    xcb_connection_t *c = connection.c;
    if (xcb_connection_has_error(c)) {
        watch.error = QStringLiteral("cannot connect to the X display %1").arg(display);
        return watch;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");

    const qint64 start = ShownProbe::monotonicNanoseconds();
    const qint64 deadline = start + qint64(timeoutMs) * 1000000;
    xcb_window_t window = XCB_WINDOW_NONE;
    std::vector<std::pair<qint64, Fingerprint>> seen;
    qint64 lastChange = 0;
    qint64 pollTime = 0;
    while (ShownProbe::monotonicNanoseconds() < deadline) {
        const qint64 before = ShownProbe::monotonicNanoseconds();
        if (window == XCB_WINDOW_NONE) {
            window = findWindow(c, root, pidAtom, pid);
            if (window != XCB_WINDOW_NONE)
                watch.mappedNs = before;
        }
        if (window != XCB_WINDOW_NONE) {
            auto print = fingerprint(c, window);
            if (print) {
                if (seen.empty() || !alike(*print, seen.back().second))
                    lastChange = before;
                seen.emplace_back(before, std::move(*print));
                if (before - lastChange >= qint64(settleMs) * 1000000)
                    break;
            }
        }
        const qint64 after = ShownProbe::monotonicNanoseconds();
        pollTime += after - before;
        ++watch.polls;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    if (seen.empty()) {
        watch.error = QStringLiteral("no window of process %1 was seen on %2").arg(pid).arg(display);
        return watch;
    }
    const Fingerprint &settled = seen.back().second;
    for (const auto &[when, print] : seen) {
        if (alike(print, settled)) {
            watch.paintedNs = when;
            break;
        }
    }
    watch.meanPollMs = watch.polls ? double(pollTime) / watch.polls / 1e6 : 0.0;
    watch.ok = ShownProbe::monotonicNanoseconds() < deadline || watch.paintedNs != 0;
    if (!watch.ok)
        watch.error = QStringLiteral("the window of process %1 did not settle").arg(pid);
    return watch;
}

} // namespace lexivox::bench
