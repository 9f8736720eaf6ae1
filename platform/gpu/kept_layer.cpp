// A map layer kept as its draws' source words (see kept_layer.h).
#include "platform/gpu/kept_layer.h"

#include "platform/gpu/gpu_objects.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>
#include <cmath>
#include <cstring>
#include <atomic>
#include <memory>

namespace {

// Layers keeping (GUI thread) and recordings the keeper has not done yet
// (counted down by the keeper).
std::atomic<int> g_layersBeingKept{0};

// The bound target's texture, draws still waiting for it.
GpuTexture* BoundTexture(ID3D11DeviceContext* context)
{
    GpuRenderTargetView* view = context ? GpuPeekRenderTarget(context) : nullptr;
    GpuTexture* texture = view ? view->texture_ : nullptr;
    return texture && !texture->mapped_ ? texture : nullptr;
}

// The passes of a placing, blended band by band among the target's draws:
// every band blends its rows of each pass in turn, so each pixel gets its
// words in the order they were drawn.
class PlacedRows final : public RasterRowDraw {
public:
    PlacedRows(std::shared_ptr<const GpuKeptLayer::Placing> placing, int rows, const std::vector<uint8_t>* on, int dx,
               int dy, int x0, int y0, int x1, int y1)
        : placing_(std::move(placing)), dx_(dx), dy_(dy), x0_(x0), x1_(x1)
    {
        if (on)
            on_ = *on;
        all_ = !on;
        row0 = std::max(y0, dy);
        row1 = std::min(y1, rows + dy);
        if (row0 >= row1)
            row0 = row1 = 0;
        pixels = static_cast<double>(placing_->words.size());
    }

    void Rows(const RasterSurface& target, int y0, int y1) const override
    {
        const int from = std::max(y0, row0) - dy_, to = std::min(y1, row1) - dy_;
        if (from >= to)
            return;
        const uint32_t* words = placing_->words.data();
        for (const GpuKeptLayer::Pass& p : placing_->passes) {
            const KeptSegment* s = p.segments.data();
            for (int y = from; y < to; y++) {
                // A row's runs go by x: those within the clip's columns.
                const KeptSegment* first = s + p.rowStart[static_cast<size_t>(y)];
                const KeptSegment* last = s + p.rowStart[static_cast<size_t>(y) + 1];
                if (first == last)
                    continue;
                first = std::partition_point(first, last, [this](const KeptSegment& a) { return a.x + a.n + dx_ <= x0_; });
                last = std::partition_point(first, last, [this](const KeptSegment& a) { return a.x + dx_ < x1_; });
                uint32_t* row = target.pixels + static_cast<size_t>(y + dy_) * target.pitch;
                if (all_) {
                    BlendKeptRowAt(first, last, words, row, target.width, dx_, x0_, x1_);
                    continue;
                }
                // Runs of segments whose pieces are on, each blended in one go.
                const uint32_t* piece = p.piece.data() + (first - s);
                for (const KeptSegment* k = first; k < last;) {
                    while (k < last && !On(*piece))
                        k++, piece++;
                    const KeptSegment* run = k;
                    while (run < last && On(*piece))
                        run++, piece++;
                    BlendKeptRowAt(k, run, words, row, target.width, dx_, x0_, x1_);
                    k = run;
                }
            }
        }
    }

private:
    bool On(uint32_t piece) const { return piece < on_.size() && on_[piece]; }

    std::shared_ptr<const GpuKeptLayer::Placing> placing_;
    std::vector<uint8_t> on_;
    bool all_ = true;
    int dx_, dy_, x0_, x1_;
};

// The target's pixels a placing moved by (dx, dy) blends, rows row0 to row1
// within columns x0 to x1: each row's runs of every pass, joined where they
// meet or lie a few pixels apart (a pixel it does not blend stays as it was).
template <class Span>
void PlacedSpans(const GpuKeptLayer::Placing& placing, int dx, int dy, int row0, int row1, int x0, int x1,
                 std::vector<Span>* out)
{
    constexpr int Gap = 8;
    out->clear();
    static std::vector<std::pair<int, int>> runs; // GUI thread
    for (int y = row0; y < row1; y++) {
        runs.clear();
        const size_t row = static_cast<size_t>(y - dy);
        for (const GpuKeptLayer::Pass& p : placing.passes)
            for (uint32_t i = p.rowStart[row]; i < p.rowStart[row + 1]; i++) {
                const KeptSegment& s = p.segments[i];
                const int a = std::max(x0, s.x + dx), b = std::min(x1, s.x + s.n + dx);
                if (a < b)
                    runs.emplace_back(a, b);
            }
        std::sort(runs.begin(), runs.end());
        for (const auto& r : runs) {
            if (!out->empty() && out->back().y == y && r.first <= out->back().x1 + Gap)
                out->back().x1 = std::max(out->back().x1, r.second);
            else
                out->push_back({y, r.first, r.second});
        }
    }
}

// A picture a noted draw samples, copied: the keeper reads it after the
// frame, when the texture may have been written or released.
struct PictureCopy {
    uint64_t id = 0, writes = 0;
    const uint32_t* source = nullptr;
    std::vector<uint32_t> texels;
    std::vector<uint8_t> runs, cells;
    RasterTexture texture;
};

} // namespace

struct GpuKeptLayer::Recording {
    // Noted on the layer's thread until End; read by the keeper after.
    int width = 0, height = 0, margin = 0, clipX0 = 0, clipY0 = 0, clipX1 = 0, clipY1 = 0;
    bool pieceWise = false;
    static constexpr int kText = -1, kCut = -2;
    struct Draw {
        RasterJob job;  // the draw's own: no target, threads or terrain
        size_t first;   // into vertices, or texts
        int count;      // vertices, or kText, kCut
    };
    std::vector<Draw> draws;
    std::vector<RasterVertex> vertices;
    std::vector<std::unique_ptr<const GpuKeptLayer::Text>> texts; // laid out, sampled by the keeper
    std::vector<std::unique_ptr<PictureCopy>> pictures;
    // Built by the keeper: each piece's box and the passes (null: cancelled).
    std::vector<Box> pieceBox;
    std::shared_ptr<const Placing> placing;
    std::atomic<bool> cancelled{false}, done{false};

    // Empty again for the next keep, its lists keeping their room: a keep
    // frame then neither grows them nor faults in their pages anew.
    void Reset()
    {
        draws.clear();
        vertices.clear();
        texts.clear();
        pictures.clear();
        pieceBox.clear();
        placing.reset();
        cancelled = false;
        done = false;
    }
};

namespace {

using Recording = GpuKeptLayer::Recording;
using Box = GpuKeptLayer::Box;

// The noted draws' source words, rasterized on a scratch surface of the
// target and its margins, ordered by row and built into passes by depth.
// The keeper's thread only.
class Builder {
public:
    explicit Builder(const Recording& r)
        : r_(r), width_(static_cast<size_t>(r.width + 2 * r.margin)), rows_(static_cast<size_t>(r.height + 2 * r.margin))
    {
    }
    // False when cancelled meanwhile.
    bool Take();
    void Order();
    // False when cancelled meanwhile.
    bool Build(Recording* out);

private:
    void TakeTriangles(const Recording::Draw& d);

    const Recording& r_;
    size_t width_, rows_;
    KeptSources kept_; // segments in draw order, scratch coordinates
    std::vector<size_t> pieceEnds_;
    // The segments ordered by row, each row's in draw order, with their
    // pieces, and where each row starts.
    std::vector<KeptSegment> ordered_;
    std::vector<uint32_t> orderedPiece_;
    std::vector<uint32_t> rowStart_;
    std::vector<Box> pieceBox_;
};

// Zero but where a triangle is being taken. The keeper's thread only: its
// own, so that it lives until that thread ends, even at exit.
std::vector<uint32_t>& KeeperScratch()
{
    thread_local std::vector<uint32_t> scratch;
    return scratch;
}

bool Builder::Take()
{
    std::vector<uint32_t>& scratch = KeeperScratch();
    if (scratch.size() != width_ * rows_)
        scratch.assign(width_ * rows_, 0u);
    for (const Recording::Draw& d : r_.draws) {
        if (r_.cancelled.load(std::memory_order_relaxed))
            return false;
        if (d.count == Recording::kCut) {
            pieceEnds_.push_back(kept_.segments.size());
        } else if (d.count == Recording::kText) {
            // Text blends straight, whatever the caller asks.
            const size_t first = kept_.segments.size();
            r_.texts[d.first]->Take(scratch.data(), static_cast<int>(width_), static_cast<int>(rows_), &kept_);
            for (size_t k = first; k < kept_.segments.size(); k++)
                kept_.segments[k].straight = true;
        } else {
            TakeTriangles(d);
        }
    }
    // Draws after the last cut make a piece of their own.
    if (kept_.segments.size() > (pieceEnds_.empty() ? 0 : pieceEnds_.back()))
        pieceEnds_.push_back(kept_.segments.size());
    return true;
}

void Builder::TakeTriangles(const Recording::Draw& d)
{
    const int m = r_.margin;
    RasterJob s = d.job;
    s.target = {KeeperScratch().data(), r_.width + 2 * m, r_.height + 2 * m, r_.width + 2 * m};
    s.clipX0 = r_.clipX0;
    s.clipY0 = r_.clipY0;
    s.clipX1 = r_.clipX1 + 2 * m;
    s.clipY1 = r_.clipY1 + 2 * m;
    s.shiftX = s.shiftY = m;
    s.bands = nullptr;
    s.pass.blend = BlendMode::Source;
    const RasterVertex* list = r_.vertices.data() + d.first;
    for (int t = 0; t + 3 <= d.count; t += 3) {
        const RasterVertex* triangle = list + t;
        // Where the triangle lies on the scratch surface, for the rows to take
        // (a pixel to spare each side covers the rounding of this move).
        RasterVertex moved[3];
        double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        bool finite = true;
        for (int k = 0; k < 3; k++) {
            moved[k] = triangle[k];
            moved[k].x += static_cast<float>(m);
            moved[k].y += static_cast<float>(m);
            finite = finite && std::isfinite(moved[k].x) && std::isfinite(moved[k].y);
            minX = std::min<double>(minX, moved[k].x), maxX = std::max<double>(maxX, moved[k].x);
            minY = std::min<double>(minY, moved[k].y), maxY = std::max<double>(maxY, moved[k].y);
        }
        if (!finite)
            continue;
        auto clamp = [](double v, int lo, int hi) { return static_cast<int>(std::clamp(v, double(lo), double(hi))); };
        const int x0 = clamp(std::floor(minX) - 1, s.clipX0, s.clipX1), x1 = clamp(std::ceil(maxX) + 1, s.clipX0, s.clipX1);
        const int y0 = clamp(std::floor(minY) - 1, s.clipY0, s.clipY1), y1 = clamp(std::ceil(maxY) + 1, s.clipY0, s.clipY1);
        if (x0 >= x1 || y0 >= y1)
            continue;
        RasterizeSources(s, triangle);
        TakeTriangleRows(s.target.pixels, s.target.pitch, x0, y0, x1, y1, moved, &kept_);
    }
}

void Builder::Order()
{
    // Rows by counting, each row's segments in draw order; their words stay
    // where they were taken.
    const std::vector<KeptSegment>& all = kept_.segments;
    rowStart_.assign(rows_ + 1, 0);
    for (const KeptSegment& s : all)
        rowStart_[static_cast<size_t>(s.y) + 1]++;
    for (size_t y = 0; y < rows_; y++)
        rowStart_[y + 1] += rowStart_[y];
    ordered_.resize(all.size());
    orderedPiece_.resize(all.size());
    std::vector<uint32_t> at(rowStart_.begin(), rowStart_.end() - 1);
    uint32_t piece = 0;
    for (size_t i = 0; i < all.size(); i++) {
        while (piece < pieceEnds_.size() && pieceEnds_[piece] <= i)
            piece++;
        const uint32_t to = at[static_cast<size_t>(all[i].y)]++;
        ordered_[to] = all[i];
        orderedPiece_[to] = piece;
    }
    pieceBox_.assign(pieceEnds_.size(), Box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN});
    for (size_t i = 0; i < ordered_.size(); i++) {
        Box& b = pieceBox_[orderedPiece_[i]];
        const KeptSegment& s = ordered_[i];
        b = {std::min(b.x0, s.x), std::min(b.y0, s.y), std::max(b.x1, s.x + s.n), std::max(b.y1, s.y + 1)};
    }
    kept_.segments.clear();
    kept_.segments.shrink_to_fit();
}

bool Builder::Build(Recording* out)
{
    const size_t width = width_, rows = rows_;
    auto placing = std::make_shared<GpuKeptLayer::Placing>();
    std::vector<GpuKeptLayer::Pass>& passes = placing->passes;
    std::vector<std::vector<uint32_t>> passWords;
    // Per depth, the words of the current row by column (0: none), which of
    // them blend straight and their pieces. The keeper's thread's own, so
    // that they outlive its last build at exit.
    thread_local std::vector<std::vector<uint32_t>> pieceAt;
    thread_local std::vector<std::vector<uint32_t>> at;
    thread_local std::vector<std::vector<uint8_t>> straight;
    std::vector<uint16_t> depth(width, 0);
    for (size_t y = 0; y < rows; y++) {
        // Every row before left the columns zero.
        if (y % 64 == 0 && r_.cancelled.load(std::memory_order_relaxed))
            return false;
        size_t deepest = 0;
        int lo = INT32_MAX, hi = INT32_MIN;
        for (uint32_t i = rowStart_[y]; i < rowStart_[y + 1]; i++) {
            const KeptSegment& s = ordered_[i];
            const uint32_t piece = r_.pieceWise ? orderedPiece_[i] : 0;
            lo = std::min(lo, s.x);
            hi = std::max(hi, s.x + s.n);
            const uint32_t* w = kept_.words.data() + s.first;
            for (int x = s.x; x < s.x + s.n; x++) {
                const size_t d = depth[static_cast<size_t>(x)]++;
                if (d >= at.size()) {
                    at.emplace_back(width, 0u);
                    straight.emplace_back(width, uint8_t{0});
                    pieceAt.emplace_back(width, 0u);
                } else if (at[d].size() < width) {
                    at[d].assign(width, 0u);
                    straight[d].assign(width, 0);
                    pieceAt[d].assign(width, 0u);
                }
                at[d][static_cast<size_t>(x)] = w[x - s.x];
                straight[d][static_cast<size_t>(x)] = s.straight;
                pieceAt[d][static_cast<size_t>(x)] = piece;
                deepest = std::max(deepest, d + 1);
            }
        }
        while (passes.size() < deepest) {
            passes.emplace_back();
            passes.back().rowStart.assign(rows + 1, 0);
            passWords.emplace_back();
        }
        for (size_t d = 0; d < deepest; d++) {
            uint32_t* row = at[d].data();
            uint8_t* flags = straight[d].data();
            const uint32_t* pieces = pieceAt[d].data();
            std::vector<KeptSegment>& segments = passes[d].segments;
            std::vector<uint32_t>& words = passWords[d];
            for (int x = lo; x < hi;) {
                if (!row[x]) {
                    x++;
                    continue;
                }
                const bool opaque = (row[x] >> 24) == 255, text = flags[x] != 0;
                const uint32_t piece = pieces[x];
                int end = x + 1;
                while (end < hi && row[end] && ((row[end] >> 24) == 255) == opaque && (flags[end] != 0) == text &&
                       pieces[end] == piece)
                    end++;
                KeptSegment s{static_cast<int32_t>(y), x, end - x, static_cast<uint32_t>(words.size()), opaque};
                s.straight = text;
                segments.push_back(s);
                passes[d].piece.push_back(piece);
                words.insert(words.end(), row + x, row + end);
                std::fill(row + x, row + end, 0u);
                x = end;
            }
        }
        if (lo < hi)
            std::fill(depth.begin() + lo, depth.begin() + hi, uint16_t{0});
        for (GpuKeptLayer::Pass& p : passes)
            p.rowStart[y + 1] = static_cast<uint32_t>(p.segments.size());
    }
    // One list of words, pass after pass.
    std::vector<uint32_t>& words = placing->words;
    for (size_t d = 0; d < passes.size(); d++) {
        const uint32_t base = static_cast<uint32_t>(words.size());
        for (KeptSegment& s : passes[d].segments)
            s.first += base;
        words.insert(words.end(), passWords[d].begin(), passWords[d].end());
    }
    words.resize(words.size() + 3, 0u); // read past the last run, never blended
    out->pieceBox = std::move(pieceBox_);
    out->placing = std::move(placing);
    return true;
}

// The keeper: one thread building the layers handed to it, in turn, while
// the frames go on. Started with the first layer kept; stopped at exit.
class Keeper {
public:
    static Keeper& Get()
    {
        static Keeper keeper;
        return keeper;
    }
    void Add(std::shared_ptr<Recording> r)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!thread_.joinable())
            thread_ = std::thread([this] {
                // Below the frame's threads: a busy machine lets the frames go first.
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 5);
                Run();
            });
        g_layersBeingKept++;
        queue_.push_back(std::move(r));
        wake_.notify_all();
    }
    void Wait(const Recording& r)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        built_.wait(lock, [&r] { return r.done.load(); });
    }
    ~Keeper()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            for (const std::shared_ptr<Recording>& r : queue_)
                r->cancelled = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

private:
    Keeper() = default;
    void Run()
    {
        for (;;) {
            std::shared_ptr<Recording> r;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty())
                    return;
                r = std::move(queue_.front());
                queue_.pop_front();
            }
            Builder b(*r);
            if (b.Take()) {
                b.Order();
                if (!b.Build(r.get()))
                    r->placing.reset();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                g_layersBeingKept--;
                r->done.store(true, std::memory_order_release);
            }
            built_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, built_;
    std::deque<std::shared_ptr<Recording>> queue_;
    std::thread thread_;
    bool stop_ = false;
};

// The picture a draw samples, as the recording's copy of it.
RasterTexture CopyPicture(Recording& r, const RasterTexture& t, uint64_t id, uint64_t writes)
{
    for (const std::unique_ptr<PictureCopy>& p : r.pictures)
        if (p->id == id && p->writes == writes && p->source == t.texels)
            return p->texture;
    auto p = std::make_unique<PictureCopy>();
    p->id = id;
    p->writes = writes;
    p->source = t.texels;
    p->texture = t;
    if (t.texels && t.height > 0 && t.pitch > 0) {
        p->texels.assign(t.texels, t.texels + static_cast<size_t>(t.pitch) * static_cast<size_t>(t.height));
        p->texture.texels = p->texels.data();
    }
    const size_t bytes = static_cast<size_t>(std::max(t.width, 0)) * static_cast<size_t>(std::max(t.height, 0));
    if (t.alphaRuns) {
        p->runs.assign(t.alphaRuns, t.alphaRuns + bytes);
        p->texture.alphaRuns = p->runs.data();
    }
    if (t.clearCells) {
        p->cells.assign(t.clearCells, t.clearCells + bytes);
        p->texture.clearCells = p->cells.data();
    }
    r.pictures.push_back(std::move(p));
    return r.pictures.back()->texture;
}

} // namespace

bool GpuLayersBeingKept()
{
    return g_layersBeingKept.load(std::memory_order_relaxed) > 0;
}

GpuKeptLayer::~GpuKeptLayer()
{
    if (keeping_)
        g_layersBeingKept--;
    if (keeping_ && context_)
        GpuKeepLayerDraws(context_, nullptr);
    if (recording_)
        recording_->cancelled = true;
}

void GpuKeptLayer::Forget()
{
    if (keeping_)
        g_layersBeingKept--;
    if (keeping_ && context_)
        GpuKeepLayerDraws(context_, nullptr);
    // A recording the keeper is not building is ours alone: kept for the next.
    if (recording_ && (keeping_ || recording_->done.load(std::memory_order_acquire)))
        Recycle();
    else if (recording_)
        recording_->cancelled = true;
    recording_.reset();
    keeping_ = kept_ = complete_ = false;
    pieceBox_.clear();
    placing_.reset();
    repeat_.placed = repeat_.kept = false;
    wroteBack_ = false;
    drawing_ = true;
}

bool GpuKeptLayer::Begin(ID3D11DeviceContext* context, int margin, bool pieceWise)
{
    Forget();
    GpuTexture* texture = BoundTexture(context);
    if (!texture || margin < 0)
        return false;
    context_ = context;
    margin_ = margin;
    pieceWise_ = pieceWise;
    width_ = texture->Width();
    height_ = texture->Height();
    // The pixels whose centres lie inside the viewport, within the target, as the draws clip.
    D3D11_VIEWPORT vp{0, 0, static_cast<FLOAT>(width_), static_cast<FLOAT>(height_), 0, 1};
    UINT count = 1;
    context->RSGetViewports(&count, &vp);
    auto edge = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1.0e7f, 1.0e7f) - 0.5f)); };
    clipX0_ = std::max(0, edge(vp.TopLeftX));
    clipY0_ = std::max(0, edge(vp.TopLeftY));
    clipX1_ = std::min(width_, edge(vp.TopLeftX + vp.Width));
    clipY1_ = std::min(height_, edge(vp.TopLeftY + vp.Height));
    recording_ = spare_ ? std::move(spare_) : std::make_shared<Recording>();
    Recording& r = *recording_;
    r.width = width_;
    r.height = height_;
    r.margin = margin;
    r.clipX0 = clipX0_;
    r.clipY0 = clipY0_;
    r.clipX1 = clipX1_;
    r.clipY1 = clipY1_;
    r.pieceWise = pieceWise;
    keeping_ = complete_ = true;
    g_layersBeingKept++;
    GpuKeepLayerDraws(context, this);
    return true;
}

void GpuKeptLayer::Cut()
{
    if (keeping_)
        recording_->draws.push_back({RasterJob{}, 0, Recording::kCut});
}

bool GpuKeptLayer::End(ID3D11DeviceContext* context)
{
    if (!keeping_)
        return false;
    GpuKeepLayerDraws(context, nullptr);
    keeping_ = false;
    g_layersBeingKept--;
    drawing_ = true;
    if (!complete_) {
        Recycle();
        Forget();
        return false;
    }
    Keeper::Get().Add(recording_);
    return true;
}

bool GpuKeptLayer::Building() const
{
    Collect();
    return recording_ != nullptr && !keeping_;
}

void GpuKeptLayer::Wait()
{
    if (recording_ && !keeping_)
        Keeper::Get().Wait(*recording_);
    Collect();
}

bool GpuKeptLayer::Kept() const
{
    Collect();
    return kept_;
}

void GpuKeptLayer::Collect() const
{
    if (!recording_ || keeping_ || !recording_->done.load(std::memory_order_acquire))
        return;
    if (recording_->placing) {
        placing_ = std::move(recording_->placing);
        pieceBox_ = std::move(recording_->pieceBox);
        kept_ = true;
    }
    Recycle();
}

void GpuKeptLayer::Recycle() const
{
    recording_->Reset();
    spare_ = std::move(recording_);
}

void GpuKeptLayer::KeepTriangles(const RasterJob& job, const RasterVertex* list, int count, uint64_t textureId,
                                 uint64_t textureWrites)
{
    if (!keeping_ || !complete_)
        return;
    if (job.target.width != width_ || job.target.height != height_ || job.clipX0 != clipX0_ ||
        job.clipY0 != clipY0_ || job.clipX1 != clipX1_ || job.clipY1 != clipY1_ ||
        job.pass.blend != BlendMode::Over || job.pass.program == PixelProgram::Terrain) {
        complete_ = false;
        return;
    }
    Recording& r = *recording_;
    Recording::Draw d{job, r.vertices.size(), count - count % 3};
    d.job.target = {};
    d.job.bands = nullptr;
    d.job.terrain = nullptr;
    d.job.texture = job.pass.program == PixelProgram::Textured
                        ? CopyPicture(r, job.texture, textureId, textureWrites)
                        : RasterTexture{};
    r.vertices.insert(r.vertices.end(), list, list + d.count);
    r.draws.push_back(d);
}

bool GpuKeptLayer::ForText(int x0, int y0, int x1, int y1, int* margin)
{
    if (!keeping_ || !complete_)
        return false;
    if (x0 != clipX0_ || y0 != clipY0_ || x1 != clipX1_ || y1 != clipY1_) {
        complete_ = false;
        return false;
    }
    *margin = margin_;
    return true;
}

void GpuKeptLayer::AddText(std::unique_ptr<Text> text)
{
    if (!keeping_ || !complete_ || !text)
        return;
    Recording& r = *recording_;
    r.texts.push_back(std::move(text));
    r.draws.push_back({RasterJob{}, r.texts.size() - 1, Recording::kText});
}

bool GpuKeptLayer::PieceMeets(size_t k, int dx, int dy) const
{
    if (k >= pieceBox_.size())
        return false;
    const Box& b = pieceBox_[k];
    dx -= margin_;
    dy -= margin_;
    return b.x0 + dx < clipX1_ && b.x1 + dx > clipX0_ && b.y0 + dy < clipY1_ && b.y1 + dy > clipY0_;
}

bool GpuKeptLayer::Place(ID3D11DeviceContext* context, const std::vector<uint8_t>* on, int dx, int dy, bool still)
{
    wroteBack_ = false;
    GpuTexture* texture = BoundTexture(context);
    if (!Kept() || !texture || texture->Width() != width_ || texture->Height() != height_)
        return false;
    if (std::abs(dx) > margin_ || std::abs(dy) > margin_)
        return false;
    if (!pieceWise_)
        on = nullptr;
    if (on && on->size() != pieceBox_.size())
        return false;
    const PlacedRows draw(placing_, height_ + 2 * margin_, on, dx - margin_, dy - margin_, clipX0_, clipY0_, clipX1_,
                          clipY1_);
    if (draw.row0 >= draw.row1)
        return true;
    Repeat& r = repeat_;
    if (still && r.placed && r.target == texture->id_ && r.dx == dx && r.dy == dy && r.all == !on &&
        (!on || r.on == *on)) {
        PlaceAgain(context, texture, draw, dx, dy);
        return true;
    }
    // Only a still map's placing that repeats pays for settling the target
    // and noting its pixels (a map moving by fractions of a pixel repeats
    // its offsets a few frames each).
    r.placed = true;
    r.kept = false;
    r.target = texture->id_;
    r.dx = dx;
    r.dy = dy;
    r.all = !on;
    if (on)
        r.on = *on;
    if (GpuQueueRowDraw(context, std::make_unique<PlacedRows>(draw)))
        return true;
    context->Flush();
    GpuNoteDirectWrite(context, clipX0_, draw.row0, clipX1_, draw.row1);
    RasterSurface target{texture->texels_.get(), width_, height_, width_};
    draw.Rows(target, INT32_MIN, INT32_MAX);
    return true;
}

// The placing of the time before again: with the target's draws settled, when
// the pixels under the layer are those of then, what it left then is written
// back; otherwise it is placed now and what it leaves kept.
void GpuKeptLayer::PlaceAgain(ID3D11DeviceContext* context, GpuTexture* texture, const RasterRowDraw& draw, int dx,
                              int dy)
{
    Repeat& r = repeat_;
    context->Flush();
    // Written here, not among the target's draws: a kept backdrop must know.
    GpuNoteDirectWrite(context, clipX0_, draw.row0, clipX1_, draw.row1);
    uint32_t* texels = texture->texels_.get();
    const size_t pitch = static_cast<size_t>(width_);
    auto copy = [](uint32_t* to, const uint32_t* from, size_t n) {
        std::memcpy(to, from, n * 4);
        return true;
    };
    auto each = [&](auto&& f) {
        size_t at = 0;
        for (const Span& s : r.spans) {
            const size_t n = static_cast<size_t>(s.x1 - s.x0);
            if (!f(texels + static_cast<size_t>(s.y) * pitch + static_cast<size_t>(s.x0), at, n))
                return false;
            at += n;
        }
        return true;
    };
    if (r.kept) {
        if (each([&](uint32_t* p, size_t at, size_t n) { return std::memcmp(p, r.before.data() + at, n * 4) == 0; })) {
            each([&](uint32_t* p, size_t at, size_t n) { return copy(p, r.after.data() + at, n); });
            wroteBack_ = true;
            return;
        }
    } else {
        PlacedSpans(*placing_, dx - margin_, dy - margin_, draw.row0, draw.row1, clipX0_, clipX1_, &r.spans);
        size_t words = 0;
        for (const Span& s : r.spans)
            words += static_cast<size_t>(s.x1 - s.x0);
        r.before.resize(words);
        r.after.resize(words);
    }
    each([&](uint32_t* p, size_t at, size_t n) { return copy(r.before.data() + at, p, n); });
    r.kept = false;
    if (!GpuQueueRowDraw(context, std::make_unique<PlacedRows>(static_cast<const PlacedRows&>(draw))))
        draw.Rows(RasterSurface{texels, width_, height_, width_}, INT32_MIN, INT32_MAX);
    context->Flush();
    each([&](uint32_t* p, size_t at, size_t n) { return copy(r.after.data() + at, p, n); });
    r.kept = true;
}
