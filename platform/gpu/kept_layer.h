// A map layer kept from frame to frame as the source words its draws blend,
// over an area reaching a margin beyond the target's clip on every side.
// Placed again, moved by whole pixels, it blends the same words in the same
// order, so it leaves the pixels a draw of the layer moved by those pixels
// leaves: coverage is decided on whole 1/256 steps of the snapped corners,
// which a whole-pixel move keeps. The draws are cut into pieces, in order;
// a placing may leave pieces out (what the layer draws only while it lies
// on the screen). The frame that keeps a layer draws it as ever and only
// notes its draws; the keeper thread rasterizes their source words and
// builds the passes, and the layer is kept once it is done: the frame's
// thread never waits for it. GUI thread only, like the context. Internal to
// the renderer: render/layer_cache.h wraps it.
#pragma once

#include "platform/gpu/d3d11.h"
#include "platform/gpu/draw_memo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GpuTexture;

class GpuKeptLayer {
public:
    GpuKeptLayer() = default;
    ~GpuKeptLayer();
    GpuKeptLayer(const GpuKeptLayer&) = delete;
    GpuKeptLayer& operator=(const GpuKeptLayer&) = delete;

    // Starts keeping the draws into the context's bound target, which still
    // get drawn as ever; what was kept before goes. With pieceWise, placings
    // may leave pieces out; without, they place all, and pieces only tell
    // where their pixels lie (PieceMeets). False without a target.
    bool Begin(ID3D11DeviceContext* context, int margin, bool pieceWise);
    // Closes the piece of the draws since Begin or the last Cut.
    void Cut();
    // Stops keeping (draws since the last Cut close a piece of their own)
    // and hands the draws to the keeper thread; true when every draw in
    // between could be kept (Kept once the keeper is done).
    bool End(ID3D11DeviceContext* context);
    // Handed to the keeper and not yet kept.
    bool Building() const;
    // Waits until the keeper is done with this layer (tests, benchmarks).
    void Wait();
    // Blends the pieces k with on[k] != 0 (all of them when on is null),
    // moved by (dx, dy) pixels, Over the bound target within the clip it had
    // at Begin, in their place among the draws waiting for the target. False
    // when nothing is kept or the target's size changed. Placed still (the
    // map held still) as the time before, over the same pixels as then, it
    // writes back what it left then (WroteBack says so).
    bool Place(ID3D11DeviceContext* context, const std::vector<uint8_t>* on, int dx, int dy, bool still);
    bool WroteBack() const { return wroteBack_; }
    void Forget();
    // Whether piece k's pixels moved by (dx, dy) meet the clip.
    bool PieceMeets(size_t k, int dx, int dy) const;
    bool Kept() const;
    int Margin() const { return margin_; }
    size_t Pieces() const { return Kept() ? pieceBox_.size() : 0; }

    // The context: triangles (a list) drawn into the target while keeping,
    // sampling the texture of that identity and count of writes (0, 0: none).
    void KeepTriangles(const RasterJob& job, const RasterVertex* list, int count, uint64_t textureId,
                       uint64_t textureWrites);
    // A text of the layer, laid out on the frame's thread (its glyphs
    // copied) and sampled by the keeper: Take samples its source words onto
    // the keeper's scratch surface round the target (zero; the target's
    // pixel x, y at x + margin, y + margin), taking them into out and
    // leaving the surface zero.
    struct Text {
        virtual ~Text() = default;
        virtual void Take(uint32_t* scratch, int width, int height, KeptSources* out) const = 0;
    };
    // The text renderer: whether a text clipped to [x0, x1) x [y0, y1) can
    // be kept (false: the layer cannot be kept whole), and the margin.
    bool ForText(int x0, int y0, int x1, int y1, int* margin);
    // The text, in its place among the layer's draws.
    void AddText(std::unique_ptr<Text> text);
    void Unkept() { complete_ = false; }
    // While off, draws are kept without being drawn (pieces that are not on
    // the screen now but may come onto it).
    void SetDrawing(bool on) { drawing_ = on; }
    bool Drawing() const { return drawing_; }

    // The kept words by depth: pass k holds the (k+1)-th word each pixel
    // blends, its rows in order, runs of a row of one piece that meet joined.
    // Leaving a piece's runs out leaves every pixel the rest of its words in
    // their order.
    struct Pass {
        std::vector<KeptSegment> segments;
        std::vector<uint32_t> piece;    // each segment's
        std::vector<uint32_t> rowStart; // a row's first segment, rows of the scratch surface
    };

    // The passes and their words, shared with the placings that wait among
    // a target's draws (they may outlive the layer's next draw, or the layer).
    struct Placing {
        std::vector<Pass> passes;
        std::vector<uint32_t> words;
    };

    struct Box {
        int x0, y0, x1, y1;
    };
    // A layer's draws as noted while keeping, and what the keeper builds of
    // them (kept_layer.cpp).
    struct Recording;

private:
    void PlaceAgain(ID3D11DeviceContext* context, GpuTexture* texture, const RasterRowDraw& draw, int dx, int dy);
    // Takes what the keeper built, once it is done.
    void Collect() const;
    // The recording, which the keeper is done with, emptied as the spare.
    void Recycle() const;

    bool keeping_ = false, complete_ = false, drawing_ = true, pieceWise_ = false;
    ID3D11DeviceContext* context_ = nullptr;
    int margin_ = 0, width_ = 0, height_ = 0;         // target size
    int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0; // the target's clip at Begin
    // The draws being noted, then built by the keeper until taken.
    mutable std::shared_ptr<Recording> recording_;
    // The last recording the keeper was done with, empty, for the next Begin.
    mutable std::shared_ptr<Recording> spare_;
    // What is kept: each piece's box (scratch coordinates) and the passes.
    mutable bool kept_ = false;
    mutable std::vector<Box> pieceBox_;
    mutable std::shared_ptr<const Placing> placing_;

    // The last placing, and while it repeats, the target's pixels it blends
    // (rows' spans, every pass's runs joined) as they were before and after.
    struct Span {
        int y, x0, x1;
    };
    struct Repeat {
        uint64_t target = 0;
        int dx = 0, dy = 0;
        bool all = true, placed = false, kept = false;
        std::vector<uint8_t> on;
        std::vector<Span> spans;
        std::vector<uint32_t> before, after;
    };
    Repeat repeat_;
    bool wroteBack_ = false;
};

// Whether a layer is being kept now or built by the keeper: the frames
// after place it instead of drawing it, so its draws are no backdrop to keep.
bool GpuLayersBeingKept();

// The layer keeping the context's draws, or null (context.cpp).
GpuKeptLayer* GpuKeepingLayer(ID3D11DeviceContext* context);
void GpuKeepLayerDraws(ID3D11DeviceContext* context, GpuKeptLayer* layer);
