#include "web/pointing/web_point_page.h"

#include <algorithm>
#include <array>
#include <memory>

#include <cairo.h>
#include <gdk/gdk.h>

#include "core/base/glib_bytes.h"
#include "core/pointing/crop_frame.h"
#include "web/page/bounded_script.h"
#include "web/runtime/page_scripts.h"

namespace vesk::web {

namespace {

constexpr std::array<const char*, 14> kStyles = {"display", "position", "width", "height", "margin", "padding", "gap",
                                                 "font-size", "font-weight", "line-height", "color", "background-color",
                                                 "border-radius", "opacity"};

struct ViewRef {
    WebKitWebView* view;
    explicit ViewRef(GWeakRef* ref) : view(static_cast<WebKitWebView*>(g_weak_ref_get(ref))) {}
    ~ViewRef() {
        if (view) g_object_unref(view);
    }
};

// The PNG of `frame` cut from a texture of the whole visible view and scaled to its pixel size.
std::optional<std::string> cut(GdkTexture* texture, const CropFrame& frame, double viewWidth) {
    int width = gdk_texture_get_width(texture), height = gdk_texture_get_height(texture);
    std::vector<guchar> pixels(std::size_t(width) * height * 4);
    gdk_texture_download(texture, pixels.data(), std::size_t(width) * 4);
    cairo_surface_t* source = cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, frame.pixelWidth, frame.pixelHeight);
    cairo_t* cr = cairo_create(target);
    double ratio = width / std::max(viewWidth, 1.0);
    cairo_scale(cr, frame.pixelWidth / (frame.box.width * ratio), frame.pixelHeight / (frame.box.height * ratio));
    cairo_set_source_surface(cr, source, -frame.box.x * ratio, -frame.box.y * ratio);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    GBytes* bytes = g_bytes_new(cairo_image_surface_get_data(target),
                                gsize(cairo_image_surface_get_stride(target)) * frame.pixelHeight);
    GdkTexture* scaled = gdk_memory_texture_new(frame.pixelWidth, frame.pixelHeight, GDK_MEMORY_DEFAULT, bytes,
                                                cairo_image_surface_get_stride(target));
    g_bytes_unref(bytes);
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    GBytes* png = gdk_texture_save_to_png_bytes(scaled);
    g_object_unref(scaled);
    if (!png) return std::nullopt;
    return glib_bytes::taken(png);
}

}  // namespace

WebPointPage::WebPointPage(WebKitWebView* view, std::weak_ptr<PageHighlighter> highlighter)
    : highlighter_(std::move(highlighter)) {
    g_weak_ref_init(&view_, view);
}

WebPointPage::~WebPointPage() { g_weak_ref_clear(&view_); }

const std::string& WebPointPage::kitSource() {
    static const std::string text = [] {
        std::string list = "[";
        for (std::size_t i = 0; i < kStyles.size(); ++i) list += std::string(i ? ", " : "") + "'" + kStyles[i] + "'";
        list += "]";
        std::string source = scriptSource("point_kit.js");
        const std::string marker = "__VESK_POINT_STYLES__";
        source.replace(source.find(marker), marker.size(), list);
        while (!source.empty() && (source.back() == '\n' || source.back() == ' ')) source.pop_back();
        return source;
    }();
    return text;
}

void WebPointPage::runKit(const std::string& body, const Json& arguments, std::function<void(std::optional<Json>)> done) {
    ViewRef ref(&view_);
    if (!ref.view) return done(std::nullopt);
    callScript(ref.view, "const point = " + kitSource() + ";\n" + body, arguments, kScriptWorld,
               [done = std::move(done)](std::optional<Json> value, std::optional<std::string>) {
                   if (value && value->is_null()) value.reset();
                   done(std::move(value));
               });
}

void WebPointPage::probeSource(const std::string& path, double timeout, std::function<void(ProbeAnswer)> done) {
    static const std::string probe = scriptSource("source_probe.js");
    ViewRef ref(&view_);
    if (!ref.view) return done({false, nullptr});
    bounded_script::call(ref.view, probe, Json{{"path", path}}, nullptr, timeout, [done = std::move(done)](ScriptAnswer answer) {
        if (!answer) return done({true, nullptr});
        done({false, answer->value_or(Json())});
    });
}

double WebPointPage::scale() const {
    ViewRef ref(const_cast<GWeakRef*>(&view_));
    return ref.view ? std::max(0.01, webkit_web_view_get_zoom_level(ref.view)) : 1.0;
}

PagePoint WebPointPage::visibleCentre() const {
    ViewRef ref(const_cast<GWeakRef*>(&view_));
    if (!ref.view) return {};
    double zoom = scale();
    return {gtk_widget_get_width(GTK_WIDGET(ref.view)) / 2.0 / zoom, gtk_widget_get_height(GTK_WIDGET(ref.view)) / 2.0 / zoom};
}

void WebPointPage::backgroundLuminance(std::function<void(std::optional<double>)> done) {
    auto highlighter = highlighter_.lock();
    if (!highlighter) return done(std::nullopt);
    highlighter->backgroundLuminance([done = std::move(done)](std::optional<double> luminance, std::optional<std::string> error) {
        done(error ? std::nullopt : luminance);
    });
}

void WebPointPage::crop(const PageRect& cssRect, std::function<void(std::optional<std::string>)> done) {
    ViewRef ref(&view_);
    if (!ref.view) return done(std::nullopt);
    double width = gtk_widget_get_width(GTK_WIDGET(ref.view)), height = gtk_widget_get_height(GTK_WIDGET(ref.view));
    auto frame = CropFrame::of(cssRect, scale(), width, height);
    if (!frame) return done(std::nullopt);
    struct Pending {
        CropFrame frame;
        double width;
        std::function<void(std::optional<std::string>)> done;
    };
    auto* pending = new Pending{*frame, width, std::move(done)};
    webkit_web_view_get_snapshot(
        ref.view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* object, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> owned(static_cast<Pending*>(data));
            GError* error = nullptr;
            GdkTexture* texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(object), result, &error);
            if (!texture) {
                g_clear_error(&error);
                return owned->done(std::nullopt);
            }
            auto png = cut(texture, owned->frame, owned->width);
            g_object_unref(texture);
            owned->done(std::move(png));
        },
        pending);
}

}  // namespace vesk::web
