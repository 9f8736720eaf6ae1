// The backdrop of a frame (see backdrop.h).
#include "platform/gpu/backdrop.h"

#include "platform/gpu/gpu_objects.h"
#include "platform/gpu/kept_layer.h"
#include "platform/gpu/raster_bands.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

std::atomic<int> g_enabled{-1}; // -1: not read from the environment yet

// Copies of more words than this share their rows among the raster threads.
constexpr size_t kSharedWords = size_t{1} << 18;

template <class T>
void AddBytes(std::string& key, const T& value)
{
    key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Rows [y0, y1) of one surface copied to another, the cell columns given by
// cells (one byte a column).
struct RowCopy {
    const uint32_t* from;
    uint32_t* to;
    int width, height, cols, cell;
    const uint8_t* dirty; // cols x rows of cells
    int parts;
};

void CopyCellRow(const RowCopy& c, int cellRow)
{
    const int y0 = cellRow * c.cell, y1 = std::min(y0 + c.cell, c.height);
    const uint8_t* cells = c.dirty + static_cast<size_t>(cellRow) * c.cols;
    for (int k = 0; k < c.cols;) {
        if (!cells[k]) {
            k++;
            continue;
        }
        int end = k + 1;
        while (end < c.cols && cells[end])
            end++;
        const int x0 = k * c.cell, x1 = std::min(end * c.cell, c.width);
        for (int y = y0; y < y1; y++) {
            const size_t at = static_cast<size_t>(y) * c.width + x0;
            std::memcpy(c.to + at, c.from + at, static_cast<size_t>(x1 - x0) * 4);
        }
        k = end;
    }
}

void CopyPart(void* arg, int part)
{
    const RowCopy& c = *static_cast<const RowCopy*>(arg);
    const int rows = (c.height + c.cell - 1) / c.cell;
    for (int r = rows * part / c.parts, end = rows * (part + 1) / c.parts; r < end; r++)
        CopyCellRow(c, r);
}

void CopyRows(RowCopy c, size_t words, RasterBands* bands)
{
    const int threads = bands ? bands->Threads() : 1;
    c.parts = threads < 2 || words < kSharedWords ? 1 : threads;
    if (c.parts == 1)
        CopyPart(&c, 0);
    else
        bands->Run(CopyPart, &c, c.parts);
}

} // namespace

void Backdrop::Begin(const void* target, uint64_t id, int width, int height, uint32_t word)
{
    // What the frame before drew after its clear is what this one may keep.
    std::swap(lastSequence_, key_);
    std::swap(lastStarts_, starts_);
    starts_.clear();
    differs_ = false;
    capturing_ = true;
    recording_ = true;
    target_ = target;
    id_ = id;
    width_ = width;
    height_ = height;
    key_.clear();
    AddBytes(key_, id);
    AddBytes(key_, width);
    AddBytes(key_, height);
    AddBytes(key_, word);
    header_ = key_.size();
    sameClear_ = StartsWith(lastSequence_, key_);
    keptPrefix_ = kept_ && keptTarget_ == target_ && keptId_ == id_ && StartsWith(keptKey_, key_);
    // A fill costs about half what a copy of as many words does.
    cost_ = static_cast<double>(width) * height / 2;
}

void Backdrop::AddDraw(const BackdropDraw& d)
{
    starts_.push_back(key_.size());
    AddBytes(key_, d.textureId);
    AddBytes(key_, d.textureWrites);
    const RasterJob& job = *d.job;
    for (int edge : {job.clipX0, job.clipY0, job.clipX1, job.clipY1, d.count})
        AddBytes(key_, edge);
    const PassState& pass = job.pass;
    AddBytes(key_, pass.program);
    AddBytes(key_, pass.blend);
    AddBytes(key_, pass.sampler);
    AddBytes(key_, pass.dashOn);
    AddBytes(key_, pass.dashOff);
    AddBytes(key_, job.cull);
    if (job.pass.program == PixelProgram::Terrain && job.terrain)
        AddBytes(key_, *job.terrain);
    static_assert(sizeof(RasterVertex) == 24, "vertices go into the key as their bytes");
    key_.append(reinterpret_cast<const char*>(d.vertices), sizeof(RasterVertex) * static_cast<size_t>(d.count));
}

void Backdrop::AddRowsDraw(const std::string& key)
{
    starts_.push_back(key_.size());
    AddBytes(key_, ~uint64_t{0}); // no texture's identity
    AddBytes(key_, key.size());
    key_.append(key);
}

bool Backdrop::StartsWith(const std::string& whole, const std::string& part)
{
    return whole.size() >= part.size() && whole.compare(0, part.size(), part) == 0;
}

bool Backdrop::SameAsBefore() const
{
    const size_t i = starts_.size() - 1;
    if (!sameClear_ || i >= lastStarts_.size())
        return false;
    const size_t from = lastStarts_[i];
    const size_t to = i + 1 < lastStarts_.size() ? lastStarts_[i + 1] : lastSequence_.size();
    const size_t n = key_.size() - starts_[i];
    return to - from == n && lastSequence_.compare(from, n, key_, starts_[i], n) == 0;
}

Backdrop::Offered Backdrop::Offer(const BackdropDraw& d)
{
    // While a layer is kept, the frames after it draw it only until it is
    // placed: pixels kept with its draws would be copied back a few frames
    // at most, for the price of marking every write after them now.
    if (!d.copy && GpuLayersBeingKept())
        return Offered::Refuse;
    // A backdrop of more than that is rare; its key would cost more than it saves.
    if (key_.size() + sizeof(RasterVertex) * static_cast<size_t>(d.count) > kSequenceBytes)
        return Offered::Refuse;
    const size_t before = key_.size();
    AddDraw(d);
    return Joins(d.copy, DrawnPixels(d), before);
}

Backdrop::Offered Backdrop::OfferRows(const std::string& key, const RasterRowDraw& draw)
{
    if (GpuLayersBeingKept())
        return Offered::Refuse;
    if (key_.size() + key.size() > kSequenceBytes)
        return Offered::Refuse;
    const size_t before = key_.size();
    AddRowsDraw(key);
    return Joins(false, draw.pixels, before);
}

Backdrop::Offered Backdrop::Joins(bool copy, double pixels, size_t before)
{
    // Only what this draw added is compared: the key before it was.
    const size_t added = key_.size() - before;
    if (extending_) {
        // Past the kept pixels only what the frame before drew alike.
        if (SameAsBefore()) {
            cost_ += pixels;
            return Offered::Join;
        }
    } else if (keptPrefix_ && keptKey_.size() >= key_.size() &&
               keptKey_.compare(before, added, key_, before, added) == 0) {
        cost_ += pixels;
        return key_.size() == keptKey_.size() ? Offered::JoinAndEnd : Offered::Join;
    } else {
        // Copies join always (the tiles of a view that moved); any other draw
        // while each draw that is no copy was the frame before's in its place.
        const bool same = SameAsBefore();
        if (copy || same) {
            keptPrefix_ = false;
            differs_ = differs_ || !same;
            cost_ += pixels;
            return Offered::Join;
        }
    }
    key_.resize(before);
    starts_.pop_back();
    return Offered::Refuse;
}

void Backdrop::Extend()
{
    capturing_ = true;
    extending_ = true;
    extendFrom_ = key_.size();
}

Backdrop::Outcome Backdrop::End()
{
    capturing_ = false;
    drawnAgain_ = false;
    if (extending_) {
        // The kept pixels are in the target again; the draws that joined are
        // drawn over them and the whole kept.
        extending_ = false;
        if (key_.size() == extendFrom_)
            return Outcome::Draw;
        keepKey_ = key_;
        return Outcome::DrawAndKeep;
    }
    // A clear alone is cheaper drawn than copied back.
    const bool draws = key_.size() > header_;
    Outcome o = Outcome::Draw;
    if (draws && keptPrefix_ && keptKey_.size() == key_.size()) {
        keptCost_ = cost_;
        if (static_cast<double>(ChangedWords()) <= cost_) {
            o = Outcome::Reuse;
        } else {
            // Drawn again, cheaper than copying back most of the screen: they
            // leave the kept pixels once more.
            std::fill(dirty_.begin(), dirty_.end(), 0);
            dirtyCells_ = 0;
            allDirty_ = false;
            keptCost_ = cost_;
            keepKey_ = key_;
            drawnAgain_ = true;
            return o;
        }
    } else if (draws && (!differs_ || reuses_ >= kSteadyReuses)) {
        o = Outcome::DrawAndKeep; // as the frame before, or after a still view: it stays a while
    }
    // Drawn over whatever was kept (unless kept anew): what was not yet
    // copied aside goes.
    if (o == Outcome::Draw && kept_ && keptTarget_ == target_ && savedCells_ < saved_.size())
        kept_ = false;
    else if (o == Outcome::Draw)
        MarkAll(static_cast<const GpuTexture*>(target_));
    reuses_ = o == Outcome::Reuse ? reuses_ + 1 : o == Outcome::DrawAndKeep ? 0 : reuses_;
    keepKey_ = key_;
    return o;
}

// A frame whose draws outgrow the sequence's bound records no more of them.
bool Backdrop::StillRecording()
{
    if (recording_ && key_.size() > kSequenceBytes)
        recording_ = false;
    return recording_;
}

void Backdrop::Record(const BackdropDraw& d)
{
    if (StillRecording())
        AddDraw(d);
}

void Backdrop::RecordRows(const std::string& key)
{
    if (StillRecording())
        AddRowsDraw(key);
}

void Backdrop::Keep(RasterBands* bands)
{
    const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    pixels_.resize(n);
    bands_ = bands;
    kept_ = true;
    keptTarget_ = target_;
    keptId_ = id_;
    keptKey_ = keepKey_;
    cols_ = (width_ + kCell - 1) / kCell;
    rows_ = (height_ + kCell - 1) / kCell;
    dirty_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), 0);
    saved_.assign(dirty_.size(), 0);
    savedCells_ = 0;
    dirtyCells_ = 0;
    allDirty_ = false;
    keptCost_ = cost_;
}

bool Backdrop::Tracking(const GpuTexture* target) const
{
    return kept_ && target == keptTarget_ && target->id_ == keptId_ && !(capturing_ && target == target_);
}

void Backdrop::SaveCells(int row, int c0, int c1)
{
    const uint32_t* from = static_cast<const GpuTexture*>(keptTarget_)->texels_.get();
    uint8_t* saved = saved_.data() + static_cast<size_t>(row) * cols_;
    const int y0 = row * kCell, y1 = std::min(y0 + kCell, height_);
    for (int c = c0; c <= c1;) {
        if (saved[c]) {
            c++;
            continue;
        }
        int end = c;
        while (end <= c1 && !saved[end]) {
            saved[end] = 1;
            end++;
        }
        savedCells_ += static_cast<size_t>(end - c);
        const int x0 = c * kCell, x1 = std::min(end * kCell, width_);
        for (int y = y0; y < y1; y++) {
            const size_t at = static_cast<size_t>(y) * width_ + x0;
            std::memcpy(pixels_.data() + at, from + at, static_cast<size_t>(x1 - x0) * 4);
        }
        c = end;
    }
}

void Backdrop::SaveAll()
{
    if (savedCells_ == saved_.size())
        return;
    const uint32_t* from = static_cast<const GpuTexture*>(keptTarget_)->texels_.get();
    for (uint8_t& s : saved_)
        s ^= 1; // the cells to copy
    CopyRows(RowCopy{from, pixels_.data(), width_, height_, cols_, kCell, saved_.data(), 1},
             (saved_.size() - savedCells_) * kCell * kCell, bands_);
    std::fill(saved_.begin(), saved_.end(), 1);
    savedCells_ = saved_.size();
}

void Backdrop::DirtyAll()
{
    SaveAll();
    allDirty_ = true;
}

size_t Backdrop::ChangedWords() const
{
    return allDirty_ ? pixels_.size() : dirtyCells_ * static_cast<size_t>(kCell) * kCell;
}

double Backdrop::DrawnPixels(const BackdropDraw& d) const
{
    const RasterJob& job = *d.job;
    double pixels = 0;
    for (int t = 0; t + 3 <= d.count; t += 3) {
        const RasterVertex *a = d.vertices + t, *b = a + 1, *c = a + 2;
        const double x0 = std::max<double>(std::min({a->x, b->x, c->x}), job.clipX0);
        const double x1 = std::min<double>(std::max({a->x, b->x, c->x}), job.clipX1);
        const double y0 = std::max<double>(std::min({a->y, b->y, c->y}), job.clipY0);
        const double y1 = std::min<double>(std::max({a->y, b->y, c->y}), job.clipY1);
        if (!(x0 < x1 && y0 < y1))
            continue; // outside, or not finite
        const double area = std::fabs((double(b->x) - a->x) * (double(c->y) - a->y) -
                                      (double(c->x) - a->x) * (double(b->y) - a->y)) / 2;
        pixels += std::min(area, (x1 - x0) * (y1 - y0));
    }
    return pixels;
}

bool Backdrop::Restore(RasterClear* clear)
{
    if (!kept_)
        return false;
    const size_t words = ChangedWords();
    if (words > 0) {
        restoreCells_.swap(dirty_);
        clear->from = pixels_.data();
        clear->cells = allDirty_ ? nullptr : restoreCells_.data();
        clear->cols = cols_;
        clear->cell = kCell;
        clear->changed = words;
    }
    dirty_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), 0);
    dirtyCells_ = 0;
    allDirty_ = false;
    return words > 0;
}

void Backdrop::Mark(const GpuTexture* target, int x0, int y0, int x1, int y1)
{
    if (!Tracking(target) || allDirty_)
        return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width_);
    y1 = std::min(y1, height_);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int c0 = x0 / kCell, c1 = (x1 - 1) / kCell, r0 = y0 / kCell, r1 = (y1 - 1) / kCell;
    for (int r = r0; r <= r1; r++)
        MarkCells(r, c0, c1);
}

void Backdrop::MarkCells(int row, int c0, int c1)
{
    SaveCells(row, c0, c1);
    uint8_t* cell = dirty_.data() + static_cast<size_t>(row) * cols_;
    for (int c = c0; c <= c1; c++) {
        dirtyCells_ += cell[c] ^ 1u;
        cell[c] = 1;
    }
    // Once copying back would cost more than drawing the backdrop again, the
    // frame draws it again: where else it changes does not matter then.
    if (static_cast<double>(dirtyCells_) * kCell * kCell > keptCost_)
        DirtyAll();
}

void Backdrop::MarkAll(const GpuTexture* target)
{
    if (Tracking(target) && !allDirty_)
        DirtyAll();
}

void Backdrop::MarkTriangles(const GpuTexture* target, const RasterJob& job, const RasterVertex* v, int count)
{
    if (!Tracking(target) || allDirty_)
        return;
    auto edge = [](double e, int lo, int hi) { return static_cast<int>(std::clamp(e, double(lo), double(hi))); };
    for (int t = 0; t + 3 <= count; t += 3) {
        double minX = INFINITY, maxX = -INFINITY, minY = INFINITY, maxY = -INFINITY;
        bool finite = true;
        for (int k = t; k < t + 3; k++) {
            finite = finite && std::isfinite(v[k].x) && std::isfinite(v[k].y);
            minX = std::min<double>(minX, v[k].x);
            maxX = std::max<double>(maxX, v[k].x);
            minY = std::min<double>(minY, v[k].y);
            maxY = std::max<double>(maxY, v[k].y);
        }
        if (!finite) // such a triangle draws nothing
            continue;
        // The pixels whose centres it can cover, a pixel to spare each side.
        Mark(target, edge(std::floor(minX) - 1, job.clipX0, job.clipX1), edge(std::floor(minY) - 1, job.clipY0, job.clipY1),
             edge(std::ceil(maxX) + 1, job.clipX0, job.clipX1), edge(std::ceil(maxY) + 1, job.clipY0, job.clipY1));
    }
}

void Backdrop::MarkKept(const GpuTexture* target, const KeptSources& kept)
{
    if (!Tracking(target) || allDirty_)
        return;
    for (const KeptSegment& s : kept.segments) {
        if (s.y < 0 || s.y >= height_ || s.n <= 0)
            continue;
        const int x0 = std::max(s.x, 0), x1 = std::min(s.x + s.n, width_);
        if (x0 < x1)
            MarkCells(s.y / kCell, x0 / kCell, (x1 - 1) / kCell);
        if (allDirty_)
            return;
    }
}

void Backdrop::Enable(bool on)
{
    g_enabled.store(on ? 1 : 0);
}

bool Backdrop::Enabled()
{
    return SwitchedOn(g_enabled, "TVL_KEEP_BACKDROP");
}
