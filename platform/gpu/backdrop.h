// The backdrop of a frame: a target's clear and the draws right after it
// that are the same as the frame before's (the map's tiles, the bezel over
// them), as the frame's first batch holds them. When they are the same as
// those whose pixels were kept, byte for byte (the clear word, each
// picture's identity and writes, the vertices, clip, pass and terrain
// values), they leave the same pixels: instead of clearing and drawing the
// whole screen again, only the parts of the target that later draws changed
// are copied back from the kept pixels. Every write into the target after
// the backdrop marks the cells it may change; a write that cannot say where
// marks them all. GUI thread only, like the context that owns it. Internal
// to platform/gpu.
#pragma once

#include "platform/gpu/draw_memo.h"
#include "platform/gpu/raster.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class GpuTexture;
class RasterBands;
class RasterRowDraw;

// A draw as the backdrop keys it: everything its pixels follow from.
struct BackdropDraw {
    uint64_t textureId = 0, textureWrites = 0; // 0, 0 without a texture
    const RasterJob* job = nullptr;
    const RasterVertex* vertices = nullptr; // a triangle list
    int count = 0;
    bool copy = false; // an opaque copy of its picture (CopiesPicture)
};

class Backdrop {
public:
    enum class Outcome {
        Draw,        // draw the clear and the draws
        DrawAndKeep, // draw them, then Keep the target's pixels
        Reuse,       // drop them: Restore gives the same pixels
    };
    enum class Offered { Join, JoinAndEnd, Refuse };

    // A clear of target (identity id, width x height words) starts a backdrop.
    void Begin(const void* target, uint64_t id, int width, int height, uint32_t word);
    bool Capturing() const { return capturing_; }
    // Whether the last backdrop was drawn again rather than copied back
    // (copies of pictures then keep their sources in the draw memo).
    bool DrawnAgain() const { return drawnAgain_; }
    const void* Target() const { return target_; }
    // A draw into the target after the clear and the draws that joined: it
    // joins while it leads to what is kept, while it copies a picture, or
    // while the frame before drew the same. JoinAndEnd: it completes what
    // is kept. Refuse: the caller calls End and draws it as usual.
    Offered Offer(const BackdropDraw& d);
    // The same for a caller's own draw by its key (RasterRowDraw::Key).
    Offered OfferRows(const std::string& key, const RasterRowDraw& draw);
    // Reuse: the backdrop goes on with the draws after it while each is
    // the frame before's in its place; they are drawn (the batch holds them
    // alone) and kept with it at End, so a frame the same as the one before
    // throughout draws nothing again.
    Outcome End();
    void Extend();
    // The draws after the backdrop, until one that cannot be keyed
    // (StopRecording): what the next frame's backdrop may take in.
    void Record(const BackdropDraw& d);
    void RecordRows(const std::string& key);
    void StopRecording() { recording_ = false; }
    // The target's pixels after the clear and draws were drawn: each cell is
    // copied aside as the first write after marks it (most are never written).
    void Keep(RasterBands* bands);
    // The write-back of the kept pixels where the target changed since, as
    // the clear of the target's next batch (false: nothing changed); once it
    // is drawn the target holds the backdrop again. It stays valid until the
    // next Keep or Restore; the cells it copies are saved, and nothing writes
    // the saved pixels of a cell.
    bool Restore(RasterClear* clear);

    // Marks come before the writes they announce, while the target's
    // unmarked cells still hold the kept pixels.
    // A write into target within [x0, x1) x [y0, y1) (clipped here).
    void Mark(const GpuTexture* target, int x0, int y0, int x1, int y1);
    // A write into target anywhere.
    void MarkAll(const GpuTexture* target);
    // Triangles of a list written into target within the clip rectangle.
    void MarkTriangles(const GpuTexture* target, const RasterJob& job, const RasterVertex* v, int count);
    // A draw's kept source words blended into target.
    void MarkKept(const GpuTexture* target, const KeptSources& kept);

    // Off: every clear and draw is drawn (tests compare both, benchmarks
    // measure both). On unless TVL_KEEP_BACKDROP is 0.
    static void Enable(bool on);
    static bool Enabled();

    // Pixels a side of the cells that changes are marked by.
    static constexpr int kCell = 16;
    // Bytes of a frame's draws recorded, and of a backdrop's, at most.
    static constexpr size_t kSequenceBytes = size_t{1} << 20;
    // Reuses of the pixels kept last after which a view that moves keeps its
    // backdrop at once, not only when a frame drew it the same again.
    static constexpr int kSteadyReuses = 2;

private:
    // Nothing writes the target while its backdrop is open: its draws wait.
    bool Tracking(const GpuTexture* target) const;
    // Copies aside the kept pixels of cells [c0, c1] of a row of cells that
    // are not yet, from the target (tracked), or of every cell.
    void SaveCells(int row, int c0, int c1);
    void SaveAll();
    void DirtyAll();
    bool StillRecording();
    void AddDraw(const BackdropDraw& d);
    void AddRowsDraw(const std::string& key);
    // Offer's end: the draw just added joins, at cost pixels, or is taken out.
    Offered Joins(bool copy, double pixels, size_t before);
    static bool StartsWith(const std::string& whole, const std::string& part);
    // Whether the draw just added is the frame before's draw in its place.
    bool SameAsBefore() const;
    // Words of the target changed since the kept pixels were, about.
    size_t ChangedWords() const;
    // Marks cells [c0, c1] of a row of cells.
    void MarkCells(int row, int c0, int c1);
    // Pixels a draw writes, about.
    double DrawnPixels(const BackdropDraw& d) const;

    bool capturing_ = false, recording_ = false, drawnAgain_ = false;
    const void* target_ = nullptr;
    uint64_t id_ = 0;
    int width_ = 0, height_ = 0;
    // This frame's clear and draws (a backdrop, then what was recorded), the
    // frame before's, and those of the kept pixels.
    std::string key_, lastSequence_, keptKey_, keepKey_;
    size_t header_ = 0; // the clear's bytes of key_
    std::vector<size_t> starts_, lastStarts_; // where each draw's bytes start
    bool sameClear_ = false; // the frame before cleared the same target alike
    bool keptPrefix_ = false; // key_ begins keptKey_, of the kept pixels' target
    bool differs_ = false;   // a draw of the backdrop was not the frame before's
    bool extending_ = false; // past the kept pixels reused, from extendFrom_
    size_t extendFrom_ = 0;
    int reuses_ = 0;       // of the pixels kept last
    double cost_ = 0;      // of drawing the backdrop, in words copied
    // The kept pixels, for keptTarget_ (its identity keptId_), of the cells
    // saved_, and the cells written since they were kept or restored.
    bool kept_ = false;
    const void* keptTarget_ = nullptr;
    uint64_t keptId_ = 0;
    std::vector<uint32_t> pixels_;
    std::vector<uint8_t> dirty_, saved_, restoreCells_;
    size_t savedCells_ = 0;
    RasterBands* bands_ = nullptr;
    int cols_ = 0, rows_ = 0;
    size_t dirtyCells_ = 0;
    bool allDirty_ = false;
    double keptCost_ = 0; // of drawing the kept backdrop, in words copied
};
