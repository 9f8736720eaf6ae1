// The immediate context: bound state, buffer and texture mapping, clearing and
// the draw (vertex fetch, the ShaderMatrix transform, viewport, then the
// rasterizer). Also the inspection hooks of gpu_inspect.h. GUI thread only.
#include "platform/gpu/gpu_inspect.h"
#include "platform/gpu/backdrop.h"
#include "platform/gpu/draw_memo.h"
#include "platform/gpu/gpu_objects.h"
#include "platform/gpu/kept_layer.h"
#include "platform/gpu/raster_bands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <memory>
#include <xmmintrin.h>

namespace {

// Recorded draws and injected failures (GUI thread, like the context).
bool g_recording = false;
std::vector<GpuDrawRecord> g_records;
HRESULT g_failNextMap = S_OK;
std::atomic<HRESULT> g_failDevice{S_OK}; // read by whichever thread creates a device
// Raster threads and split size of devices created from now on; 0 and -1 keep the defaults.
std::atomic<int> g_rasterThreads{0};
std::atomic<int64_t> g_splitPixels{-1};
// Vertices a batch of draws holds at most, for devices created from now on; -1 keeps the default.
std::atomic<int> g_batchVertices{-1};

// The render layer's vertex: position, colour, texture coordinate, line length.
constexpr size_t kRenderVertexBytes = 28;

// Consecutive small draws with the same state are rasterized as one job, so
// that together they are large enough to share the raster threads; a batch
// stops growing at this many (triangle-list) vertices.
constexpr int kBatchVertices = 1 << 18;

// A batch of this many vertices (or half a smaller batch limit) goes to the
// raster threads while the frame's thread fills the next one: they wake
// meanwhile, and making the vertices overlaps drawing them.
constexpr int kSendVertices = 3 * 4096;

// The vertex stage's arithmetic: clip = (x, y, z, 1) x ShaderMatrix, divided
// by w, onto the viewport.
struct VertexStage {
    // The matrix's rows as lanes: each lane sums p0 m0 + p1 m4 + p2 m8 + m12
    // in that order, as the scalar expression does.
    __m128 row0, row1, row2, row3;
    float vx, vy, vw, vh;
    // Each of the matrix's sixteen numbers in every lane, and the viewport's.
    __m128 m[16];
    __m128 lanesX, lanesY, lanesW, lanesH;

    VertexStage(const float* matrix, const D3D11_VIEWPORT& v)
        : row0(_mm_loadu_ps(matrix)), row1(_mm_loadu_ps(matrix + 4)), row2(_mm_loadu_ps(matrix + 8)),
          row3(_mm_loadu_ps(matrix + 12)), vx(v.TopLeftX), vy(v.TopLeftY), vw(v.Width), vh(v.Height)
    {
        for (int k = 0; k < 16; k++)
            m[k] = _mm_set1_ps(matrix[k]);
        lanesX = _mm_set1_ps(vx), lanesY = _mm_set1_ps(vy), lanesW = _mm_set1_ps(vw), lanesH = _mm_set1_ps(vh);
    }

    void Place(const float* p, float* x, float* y) const
    {
        const __m128 clip = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p[0]), row0),
                                                             _mm_mul_ps(_mm_set1_ps(p[1]), row1)),
                                                  _mm_mul_ps(_mm_set1_ps(p[2]), row2)),
                                       row3);
        alignas(16) float c[4];
        _mm_store_ps(c, clip);
        const float cx = c[0], cy = c[1], cw = c[3];
        if (!(cw > 1e-6f)) {
            // Behind the eye: this device does not clip against the near plane,
            // so triangles using the vertex are dropped.
            *x = *y = NAN;
        } else if (cw == 1.0f) {
            // Dividing by one changes nothing: the flat map's every vertex.
            *x = (cx + 1.0f) * 0.5f * vw + vx;
            *y = (1.0f - cy) * 0.5f * vh + vy;
        } else {
            *x = (cx / cw + 1.0f) * 0.5f * vw + vx;
            *y = (1.0f - cy / cw) * 0.5f * vh + vy;
        }
    }

    // Clip coordinate k of four points given as lanes, as Place sums it.
    __m128 Clip(__m128 x, __m128 y, __m128 z, int k) const
    {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, m[k]), _mm_mul_ps(y, m[4 + k])), _mm_mul_ps(z, m[8 + k])),
                          m[12 + k]);
    }

    // Place of four points stride bytes apart (each three floats, with at
    // least four bytes after them) into out[0 .. 3]: every lane takes
    // Place's operations in Place's order, so they come out as from Place.
    void PlaceFour(const uint8_t* src, size_t stride, RasterVertex* out) const
    {
        __m128 x = _mm_loadu_ps(reinterpret_cast<const float*>(src));
        __m128 y = _mm_loadu_ps(reinterpret_cast<const float*>(src + stride));
        __m128 z = _mm_loadu_ps(reinterpret_cast<const float*>(src + 2 * stride));
        __m128 rest = _mm_loadu_ps(reinterpret_cast<const float*>(src + 3 * stride));
        _MM_TRANSPOSE4_PS(x, y, z, rest);
        const __m128 one = _mm_set1_ps(1.0f);
        if (_mm_movemask_ps(_mm_cmpeq_ps(Clip(x, y, z, 3), one)) != 0xF) {
            // Not the flat map's: each on its own.
            for (size_t i = 0; i < 4; i++) {
                float p[3];
                std::memcpy(p, src + i * stride, sizeof p);
                Place(p, &out[i].x, &out[i].y);
            }
            return;
        }
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 px = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(Clip(x, y, z, 0), one), half), lanesW), lanesX);
        const __m128 py = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_sub_ps(one, Clip(x, y, z, 1)), half), lanesH), lanesY);
        const __m128 low = _mm_unpacklo_ps(px, py), high = _mm_unpackhi_ps(px, py);
        _mm_storel_pi(reinterpret_cast<__m64*>(&out[0].x), low);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&out[1].x), low);
        _mm_storel_pi(reinterpret_cast<__m64*>(&out[2].x), high);
        _mm_storeh_pi(reinterpret_cast<__m64*>(&out[3].x), high);
    }
};

// The render layer's vertex as the input layout reads it: position (three
// floats), colour, texture coordinate, line length, 28 bytes.
inline bool IsRenderVertexLayout(const VertexLayout& L, size_t stride)
{
    return stride == kRenderVertexBytes && L.position == 0 && L.positionComponents == 3 && L.colour == 12 &&
           L.texcoord == 16 && L.lineLength == 24;
}

// Whether two render vertices hold the same 28 bytes (two 16-byte looks
// that overlap).
inline bool SameRenderVertex(const uint8_t* a, const uint8_t* b)
{
    static_assert(kRenderVertexBytes == 28);
    const __m128i low = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    const __m128i high = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 12)),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 12)));
    return _mm_movemask_epi8(_mm_and_si128(low, high)) == 0xFFFF;
}

// A batch's vertices. A draw's are transformed straight into the room after
// those held (Room) and then taken in (Add) where they lie: a batched draw
// is not copied.
class VertexStore {
public:
    size_t size() const { return size_; }
    RasterVertex* data() { return words_.get(); }
    void clear() { size_ = 0; }
    void reserve(size_t n)
    {
        if (n > capacity_)
            Grow(n);
    }
    // Room for n vertices after those held; its words are left as they are.
    RasterVertex* Room(size_t n)
    {
        reserve(size_ + n);
        return data() + size_;
    }
    // Takes in n vertices: from the room, or from anywhere else (the room
    // of before a clear too).
    void Add(const RasterVertex* v, size_t n)
    {
        if (v != data() + size_) {
            const auto at = reinterpret_cast<uintptr_t>(v), from = reinterpret_cast<uintptr_t>(data());
            if (at < from || at >= from + capacity_ * sizeof(RasterVertex))
                reserve(size_ + n); // not ours: growing cannot move it
            std::memmove(data() + size_, v, n * sizeof(RasterVertex));
        }
        size_ += n;
    }
    void push_back(const RasterVertex& v)
    {
        if (size_ == capacity_)
            Grow(std::max<size_t>(2 * capacity_, 1024));
        words_[size_++] = v;
    }

private:
    void Grow(size_t n)
    {
        n = std::max(n, capacity_ + capacity_ / 2);
        std::unique_ptr<RasterVertex[]> grown(new RasterVertex[n]);
        if (size_ > 0)
            std::memcpy(grown.get(), words_.get(), size_ * sizeof(RasterVertex));
        words_ = std::move(grown);
        capacity_ = n;
    }

    std::unique_ptr<RasterVertex[]> words_;
    size_t size_ = 0, capacity_ = 0;
};

uint8_t ToUnorm(float f)
{
    if (!(f > 0.0f))
        return 0; // negative and NaN
    if (f >= 1.0f)
        return 255;
    return static_cast<uint8_t>(f * 255.0f + 0.5f);
}

} // namespace

class GpuContext final : public RefCounted<ID3D11DeviceContext> {
public:
    explicit GpuContext(GpuDevice* device)
        : device_(device), bands_(g_rasterThreads.load() > 0 ? g_rasterThreads.load() : RasterBands::DefaultThreads()),
          splitPixels_(g_splitPixels.load() >= 0 ? g_splitPixels.load() : kSplitPixels),
          batchLimit_(g_batchVertices.load() >= 0 ? g_batchVertices.load() : kBatchVertices)
    {
        vertices_.reserve(4096);
        batch_.vertices.reserve(static_cast<size_t>(std::min(batchLimit_, kBatchVertices)));
    }
    ~GpuContext() override { ClearState(); }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return AnswerQuery<ID3D11DeviceContext>(this, riid, object, {IID_IUnknown, IID_ID3D11DeviceContext});
    }

    void GetDevice(ID3D11Device** device) override { HandDevice(device_, device); }

    void IASetInputLayout(ID3D11InputLayout* layout) override
    {
        Rebind(layout_, ExactCast<GpuInputLayout>(layout));
    }

    void IASetVertexBuffers(UINT startSlot, UINT count, ID3D11Buffer* const* buffers, const UINT* strides,
                            const UINT* offsets) override
    {
        // Only slot 0 feeds our input layouts.
        if (startSlot != 0 || count == 0 || !buffers)
            return;
        Rebind(vertexBuffer_, ExactCast<GpuBuffer>(buffers[0]));
        stride_ = strides ? strides[0] : 0;
        offset_ = offsets ? offsets[0] : 0;
    }

    void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) override { topology_ = topology; }

    void RSSetState(ID3D11RasterizerState* state) override
    {
        Rebind(rasterizerState_, ExactCast<GpuRasterizerState>(state));
    }

    void RSSetViewports(UINT count, const D3D11_VIEWPORT* viewports) override
    {
        if (count == 0 || !viewports) {
            hasViewport_ = false;
            return;
        }
        viewport_ = viewports[0];
        hasViewport_ = true;
    }

    void RSGetViewports(UINT* count, D3D11_VIEWPORT* viewports) override
    {
        if (!count)
            return;
        if (viewports && *count > 0 && hasViewport_)
            viewports[0] = viewport_;
        *count = hasViewport_ ? 1 : 0;
    }

    void OMSetRenderTargets(UINT count, ID3D11RenderTargetView* const* views, ID3D11DepthStencilView*) override
    {
        GpuRenderTargetView* view = (count > 0 && views) ? ExactCast<GpuRenderTargetView>(views[0]) : nullptr;
        Rebind(target_, view);
        // Draws into another target may read what the batch under way writes.
        if (inFlight_ && flying_.target != target_)
            LandFlight();
    }

    void OMGetRenderTargets(UINT count, ID3D11RenderTargetView** views, ID3D11DepthStencilView** depth) override
    {
        // Whoever asks for the target may write into it directly (the text renderer does).
        FlushBatch();
        if (target_)
            backdrop_.MarkAll(target_->texture_);
        backdrop_.StopRecording();
        if (depth)
            *depth = nullptr;
        if (!views || count == 0)
            return;
        for (UINT i = 0; i < count; i++)
            views[i] = nullptr;
        if (target_) {
            target_->AddRef();
            views[0] = target_;
        }
    }

    HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT, D3D11_MAPPED_SUBRESOURCE* out) override;
    void Unmap(ID3D11Resource* resource, UINT subresource) override;
    void Draw(UINT vertexCount, UINT startVertex) override;

    void ClearRenderTargetView(ID3D11RenderTargetView* view, const FLOAT colour[4]) override
    {
        auto* rtv = ExactCast<GpuRenderTargetView>(view);
        if (!rtv || !colour)
            return;
        FlushBatch();
        if (keeping)
            keeping->Unkept();
        uint32_t word = ToUnorm(colour[0]) | (ToUnorm(colour[1]) << 8) | (ToUnorm(colour[2]) << 16) |
                        (static_cast<uint32_t>(ToUnorm(colour[3])) << 24);
        GpuTexture* t = rtv->texture_;
        if (rtv == target_ && batchLimit_ > 0 && !t->mapped_) {
            // Drawn with the batch that follows: around the tiles it starts with.
            StartBatch();
            batch_.clear = true;
            batch_.clearWord = word;
            if (Backdrop::Enabled())
                backdrop_.Begin(t, t->id_, t->Width(), t->Height(), word);
            return;
        }
        backdrop_.MarkAll(t);
        backdrop_.StopRecording();
        ClearWords(t->texels_.get(), static_cast<size_t>(t->Width()) * t->Height(), word);
    }

    void ClearState() override
    {
        FlushBatch();
        SafeRelease(layout_);
        SafeRelease(vertexBuffer_);
        SafeRelease(rasterizerState_);
        SafeRelease(target_);
        SafeRelease(texture_);
        stride_ = offset_ = 0;
        topology_ = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
        hasViewport_ = false;
        passApplied_ = false;
    }

    void Flush() override { FlushBatch(); }
    size_t KeptDrawWords() const { return memo_.KeptWords(); }
    long BackdropReuses() const { return backdropReuses_; }

    // Rasterizes the batched draws now.
    void FlushBatch();

    void Apply(const AppliedPass& pass)
    {
        pass_ = pass.state;
        technique_ = pass.technique;
        std::memcpy(matrix_, pass.matrix, sizeof(matrix_));
        // Draw after draw of one texture: the same view, no cast to find it again.
        if (pass.texture != static_cast<ID3D11ShaderResourceView*>(texture_))
            Rebind(texture_, ExactCast<GpuShaderResourceView>(pass.texture));
        terrain_ = pass.terrain;
        passApplied_ = true;
    }

private:
    // Draws waiting to be rasterized together, all into one target: runs of
    // triangle-list vertices, each run of one state (clip rectangle, pass,
    // texture, terrain values, culling and, for one-colour draws, the colour).
    // Every row gets the runs' triangles in draw order, so the pixels come out
    // as from the draws one by one, while the rows are shared among threads.
    struct Run {
        RasterJob job;
        size_t first = 0, count = 0; // in vertices
        int terrain = -1;            // index of its terrain values
        bool flat = true;
        uint32_t colour = 0;
        GpuTexture* texture = nullptr;
        const KeptSources* kept = nullptr; // a kept draw's words (the memo holds them)
        const RasterRowDraw* rows = nullptr; // a caller's own draw (the batch holds it)
    };
    // Kept draws in one batch at most: each is a run of its own.
    static constexpr size_t kKeptRunsMax = 4096;
    struct Batch {
        GpuRenderTargetView* target = nullptr;         // a reference while draws wait
        std::vector<GpuShaderResourceView*> textures; // likewise
        std::vector<Run> runs;
        std::vector<TerrainConstants> terrains;
        VertexStore vertices;
        std::vector<RasterRun> raster; // handed to the rasterizer
        std::vector<std::unique_ptr<RasterRowDraw>> rowDraws;
        bool clear = false; // the target's clear comes first
        uint32_t clearWord = 0;
        // Or the kept backdrop copied back where it changed (Backdrop::Restore).
        bool restore = false;
        RasterClear restoreFrom;
    };

    void TransformVertices(UINT first, UINT count, RasterVertex* out);
    const RasterVertex* ListOf(UINT count);
    void ClearWords(uint32_t* words, size_t n, uint32_t value);
    RasterJob MakeJob();
    void Record(UINT first, UINT count);
    bool SameRun(const Run& run, const RasterJob& job, bool flat, uint32_t colour) const;
    bool DrawKept(const RasterJob& job, bool flat, UINT count);
    void ListTriangles(UINT count);
    void AddToBatch(const RasterJob& job, bool flat, uint32_t colour, UINT count);
    void AddKeptToBatch(const RasterJob& job, const KeptSources* kept);
    void StartBatch();
    void SendBatch();
    void LandFlight();
    const RasterClear* HandOver(Batch& b, RasterClear* clear);
    void ReleaseBatch(Batch& b);
    bool DescribeForBackdrop(const RasterJob& job, bool flat, UINT count, size_t listVertices, BackdropDraw* d);
    bool AddToBackdrop(const RasterJob& job, bool flat, UINT count, size_t listVertices);
    void EndBackdrop();
    void DropBatchDraws();

public:
    GpuKeptLayer* keeping = nullptr; // a layer taking the source words of the draws

    // The bound target, without drawing what waits for it (null when none).
    GpuRenderTargetView* PeekTarget() const { return target_; }
    // Queues a caller's own draw of the bound target's rows in its place
    // among the batch's draws; false when it must be drawn now (after Flush).
    bool QueueRowDraw(std::unique_ptr<RasterRowDraw> draw);
    void AddRowsToBatch(std::unique_ptr<RasterRowDraw> draw);
    // A caller wrote (or will write) into the bound target's pixels itself.
    void NoteDirectWrite(int x0, int y0, int x1, int y1)
    {
        if (target_)
            backdrop_.Mark(target_->texture_, x0, y0, x1, y1);
        backdrop_.StopRecording();
    }

private:

    GpuDevice* device_; // the device owns this context
    GpuInputLayout* layout_ = nullptr;
    GpuBuffer* vertexBuffer_ = nullptr;
    UINT stride_ = 0, offset_ = 0;
    D3D11_PRIMITIVE_TOPOLOGY topology_ = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
    GpuRasterizerState* rasterizerState_ = nullptr;
    D3D11_VIEWPORT viewport_{};
    bool hasViewport_ = false;
    GpuRenderTargetView* target_ = nullptr;

    bool passApplied_ = false;
    PassState pass_;
    std::string technique_;
    float matrix_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GpuShaderResourceView* texture_ = nullptr;
    TerrainConstants terrain_;

    std::vector<RasterVertex> vertices_; // reused by draws that do not go into the batch's room
    // The draw's transformed vertices: in vertices_ or in the batch's room.
    RasterVertex* drawn_ = nullptr;
    UINT drawnCount_ = 0;
    RasterBands bands_;
    int64_t splitPixels_;
    int batchLimit_; // 0: every draw is rasterized at once
    Batch batch_;
    // The batch before, drawn by the raster threads while batch_ fills.
    Batch flying_;
    RasterFlight flight_;
    bool inFlight_ = false;
    DrawMemo memo_;
    std::vector<RasterVertex> memoTriangles_; // reused
    std::vector<RasterVertex> strip_;         // a strip's triangles as a list, reused
    Backdrop backdrop_;
    long backdropReuses_ = 0;
};

HRESULT GpuContext::Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT,
                        D3D11_MAPPED_SUBRESOURCE* out)
{
    if (out)
        *out = {};
    if (HRESULT injected = TakeInjectedMapFailure(); FAILED(injected))
        return injected;
    if (!out || subresource != 0)
        return E_INVALIDARG;
    bool writeMap = mapType == D3D11_MAP_WRITE_DISCARD || mapType == D3D11_MAP_WRITE_NO_OVERWRITE;
    // Batched draws hold their vertices already; a texture may be one they use.
    if (!AsGpuBuffer(resource))
        FlushBatch();
    if (GpuBuffer* b = AsGpuBuffer(resource)) {
        if (b->mapped_ || !writeMap || b->desc_.Usage != D3D11_USAGE_DYNAMIC)
            return E_INVALIDARG;
        b->mapped_ = true;
        out->pData = b->bytes_.get();
        out->RowPitch = out->DepthPitch = b->desc_.ByteWidth;
        return S_OK;
    }
    if (GpuTexture* t = AsGpuTexture(resource)) {
        if (t->mapped_ || mapType != D3D11_MAP_WRITE_DISCARD || t->desc_.Usage != D3D11_USAGE_DYNAMIC)
            return E_INVALIDARG;
        t->mapped_ = true;
        t->writes_++;
        out->pData = t->texels_.get();
        out->RowPitch = t->desc_.Width * 4;
        out->DepthPitch = out->RowPitch * t->desc_.Height;
        return S_OK;
    }
    return E_INVALIDARG;
}

void GpuContext::Unmap(ID3D11Resource* resource, UINT subresource)
{
    if (subresource != 0)
        return;
    if (GpuBuffer* b = AsGpuBuffer(resource)) {
        b->mapped_ = false;
    } else if (GpuTexture* t = AsGpuTexture(resource)) {
        if (t->mapped_) {
            t->mapped_ = false;
            t->UpdateOpaque();
        }
    }
}

// Runs the vertex stage for vertices first .. first + count - 1 of the bound
// buffer into out: clip = (x, y, z, 1) x ShaderMatrix, divided by w, onto
// the viewport.
void GpuContext::TransformVertices(UINT first, UINT count, RasterVertex* out)
{
    // Locals throughout: the stores below could alias members, which the
    // compiler would then read again for every vertex.
    const VertexLayout L = layout_->layout_;
    const size_t stride = stride_;
    const uint8_t* base = vertexBuffer_->bytes_.get() + offset_ + static_cast<size_t>(first) * stride;
    const VertexStage stage(matrix_, viewport_);
    if (IsRenderVertexLayout(L, stride)) {
        // The render layer's own vertices: colour, texture coordinate and line
        // length lie in the order a raster vertex keeps them, so they are
        // copied as one.
        static_assert(offsetof(RasterVertex, lineLength) - offsetof(RasterVertex, colour) == 12);
        UINT i = 0;
        while (i < count) {
            const uint8_t* src = base + static_cast<size_t>(i) * stride;
            RasterVertex* v = out + i;
            // A thick line's rectangle, (A+, A-, B-) and (B+, A+, B-): its four
            // corners once, the two shared ones copied.
            const bool rectangle = count - i >= 6 && SameRenderVertex(src + 4 * stride, src) &&
                                   SameRenderVertex(src + 5 * stride, src + 2 * stride);
            if (rectangle || count - i >= 4) {
                stage.PlaceFour(src, stride, v);
                for (size_t k = 0; k < 4; k++)
                    std::memcpy(&v[k].colour, src + k * stride + 12, 16);
                if (rectangle) {
                    v[4] = v[0];
                    v[5] = v[2];
                }
                i += rectangle ? 6 : 4;
                continue;
            }
            float p[3];
            std::memcpy(p, src, sizeof p);
            stage.Place(p, &v->x, &v->y);
            std::memcpy(&v->colour, src + 12, 16);
            i++;
        }
        return;
    }
    for (UINT i = 0; i < count; i++) {
        const uint8_t* src = base + static_cast<size_t>(i) * stride;
        // A vertex of the same bytes as one three or four before it (the
        // corners a thick line's two triangles share) comes out the same.
        if (stride == kRenderVertexBytes && i >= 4) {
            if (std::memcmp(src, src - 4 * kRenderVertexBytes, kRenderVertexBytes) == 0) {
                out[i] = out[i - 4];
                continue;
            }
            if (std::memcmp(src, src - 3 * kRenderVertexBytes, kRenderVertexBytes) == 0) {
                out[i] = out[i - 3];
                continue;
            }
        }
        float p[3] = {0, 0, 0};
        if (L.positionComponents == 3) // the common case, copied without a call
            std::memcpy(p, src + L.position, sizeof p);
        else
            std::memcpy(p, src + L.position, sizeof(float) * L.positionComponents);
        RasterVertex v;
        stage.Place(p, &v.x, &v.y);
        v.colour = 0xFFFFFFFFu;
        if (L.colour >= 0)
            std::memcpy(&v.colour, src + L.colour, 4);
        v.u = v.v = v.lineLength = 0;
        if (L.texcoord >= 0) {
            std::memcpy(&v.u, src + L.texcoord, 4);
            std::memcpy(&v.v, src + L.texcoord + 4, 4);
        }
        if (L.lineLength >= 0)
            std::memcpy(&v.lineLength, src + L.lineLength, 4);
        out[i] = v;
    }
}

namespace {

// A large target's clear goes in stretches shared among the raster threads:
// a frame's clear is as much memory as a few layers' pixels, and memory
// takes words from several cores at once faster than from one.
constexpr size_t kSharedClearWords = size_t{1} << 18;

struct ClearStretches {
    uint32_t* words;
    size_t n;
    uint32_t value;
    int parts;
};

void ClearStretch(void* arg, int part)
{
    const ClearStretches& c = *static_cast<const ClearStretches*>(arg);
    const size_t from = c.n * static_cast<size_t>(part) / static_cast<size_t>(c.parts);
    const size_t to = c.n * static_cast<size_t>(part + 1) / static_cast<size_t>(c.parts);
    FillWords(c.words + from, to - from, c.value);
}

} // namespace

void GpuContext::ClearWords(uint32_t* words, size_t n, uint32_t value)
{
    if (bands_.Threads() < 2 || n < kSharedClearWords) {
        FillWords(words, n, value);
        return;
    }
    ClearStretches c{words, n, value, bands_.Threads()};
    bands_.Run(ClearStretch, &c, c.parts);
}

RasterJob GpuContext::MakeJob()
{
    RasterJob job;
    GpuTexture* t = target_->texture_;
    job.target.pixels = t->texels_.get();
    job.target.width = t->Width();
    job.target.height = t->Height();
    job.target.pitch = t->Width();
    // Pixels whose centres lie inside the viewport, within the target.
    auto edge = [](float v) { return static_cast<int>(std::ceil(std::clamp(v, -1.0e7f, 1.0e7f) - 0.5f)); };
    job.clipX0 = std::max(0, edge(viewport_.TopLeftX));
    job.clipY0 = std::max(0, edge(viewport_.TopLeftY));
    job.clipX1 = std::min(job.target.width, edge(viewport_.TopLeftX + viewport_.Width));
    job.clipY1 = std::min(job.target.height, edge(viewport_.TopLeftY + viewport_.Height));
    job.pass = pass_;
    if (texture_)
        job.texture = texture_->texture_->AsRaster();
    job.terrain = &terrain_;
    job.bands = &bands_;
    job.splitPixels = splitPixels_;
    D3D11_CULL_MODE cull = D3D11_CULL_BACK;
    bool frontCcw = false;
    if (rasterizerState_) {
        cull = rasterizerState_->desc_.CullMode;
        frontCcw = rasterizerState_->desc_.FrontCounterClockwise != 0;
    }
    if (cull == D3D11_CULL_NONE)
        job.cull = CullFace::None;
    else if ((cull == D3D11_CULL_BACK) != frontCcw)
        job.cull = CullFace::CounterClockwise;
    else
        job.cull = CullFace::Clockwise;
    return job;
}

void GpuContext::Record(UINT first, UINT count)
{
    GpuDrawRecord r;
    r.technique = technique_;
    r.topology = topology_;
    r.vertexCount = count;
    r.stride = stride_;
    const uint8_t* base = vertexBuffer_->bytes_.get() + offset_ + static_cast<size_t>(first) * stride_;
    r.vertices.assign(base, base + static_cast<size_t>(count) * stride_);
    std::memcpy(r.matrix, matrix_, sizeof(r.matrix));
    r.texture = texture_;
    g_records.push_back(std::move(r));
}

void GpuContext::Draw(UINT vertexCount, UINT startVertex)
{
    // Missing state draws nothing, as a device without a complete pipeline does.
    if (!passApplied_ || !layout_ || !vertexBuffer_ || vertexBuffer_->mapped_ || !target_ || !hasViewport_)
        return;
    if (target_->texture_->mapped_ || stride_ == 0)
        return;
    const VertexLayout& L = layout_->layout_;
    int needed = std::max({L.position + 4 * L.positionComponents, L.colour + 4, L.texcoord + 8, L.lineLength + 4});
    if (static_cast<UINT>(needed) > stride_ || offset_ >= vertexBuffer_->desc_.ByteWidth)
        return;
    UINT available = (vertexBuffer_->desc_.ByteWidth - offset_) / stride_;
    if (startVertex >= available)
        return;
    UINT count = std::min(vertexCount, available - startVertex);
    // Draws only kept for a layer (kept_layer.h) never reach the target.
    if (g_recording && (!keeping || keeping->Drawing()))
        Record(startVertex, count);
    bool list = topology_ == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    if ((!list && topology_ != D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP) || count < 3)
        return;
    // As a list: a strip of n vertices gives n - 2 triangles of 3.
    size_t listVertices = list ? count - count % 3 : 3 * (static_cast<size_t>(count) - 2);
    bool sampleTarget = texture_ && texture_->texture_ == target_->texture_;
    const bool alone = listVertices > static_cast<size_t>(batchLimit_) || sampleTarget;
    // A list that fits goes straight into the batch's room, where it stays
    // when batched (AddToBatch).
    drawnCount_ = count;
    if (list && !alone && batch_.vertices.size() + count <= static_cast<size_t>(batchLimit_)) {
        drawn_ = batch_.vertices.Room(count);
    } else {
        vertices_.resize(count);
        drawn_ = vertices_.data();
    }
    TransformVertices(startVertex, count, drawn_);
    RasterJob job = MakeJob();
    if (keeping) {
        ListTriangles(count);
        GpuTexture* sampled = texture_ ? texture_->texture_ : nullptr;
        keeping->KeepTriangles(job, memoTriangles_.data(), static_cast<int>(memoTriangles_.size()),
                               sampled ? sampled->id_ : 0, sampled ? sampled->writes_ : 0);
        if (!keeping->Drawing())
            return;
    }
    if (alone) {
        // Too large to copy, or reading what it writes: drawn on its own, now.
        FlushBatch();
        backdrop_.StopRecording();
        backdrop_.MarkTriangles(target_->texture_, job, ListOf(count), static_cast<int>(listVertices));
        if (list)
            RasterizeTriangleList(job, drawn_, static_cast<int>(count));
        else
            RasterizeTriangleStrip(job, drawn_, static_cast<int>(count));
        return;
    }
    uint32_t colour = drawn_[0].colour;
    bool flat = std::all_of(drawn_, drawn_ + count, [colour](const RasterVertex& v) { return v.colour == colour; });
    if (backdrop_.Capturing() && AddToBackdrop(job, flat, count, listVertices))
        return;
    EndBackdrop();
    BackdropDraw described;
    if (DescribeForBackdrop(job, flat, count, listVertices, &described))
        backdrop_.Record(described);
    else
        backdrop_.StopRecording();
    if (DrawKept(job, flat, count))
        return;
    backdrop_.MarkTriangles(target_->texture_, job, ListOf(count), static_cast<int>(listVertices));
    if (batch_.target && (batch_.target != target_ || batch_.vertices.size() + listVertices > static_cast<size_t>(batchLimit_)))
        FlushBatch();
    AddToBatch(job, flat, colour, count);
    SendBatch();
}

// The draw's transformed vertices as a triangle list, as AddToBatch lists them.
const RasterVertex* GpuContext::ListOf(UINT count)
{
    if (topology_ == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST)
        return drawn_;
    strip_.clear();
    for (UINT i = 0; i + 2 < count; i++) {
        strip_.push_back(drawn_[i + (i % 2)]);
        strip_.push_back(drawn_[i + 1 - (i % 2)]);
        strip_.push_back(drawn_[i + 2]);
    }
    return strip_.data();
}

// A textured draw seen before unchanged: its kept source words blended in
// after the draws waiting before it, instead of sampling its texture again.
bool GpuContext::DrawKept(const RasterJob& job, bool flat, UINT count)
{
    if (!texture_ || !DrawMemo::Enabled())
        return false;
    GpuTexture* t = texture_->texture_;
    const bool list = topology_ == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    const int triangles = list ? static_cast<int>(count / 3) : static_cast<int>(count) - 2;
    const bool renderTarget = (t->desc_.BindFlags & D3D11_BIND_RENDER_TARGET) != 0;
    if (!DrawMemo::Suits(job, flat, renderTarget, 3 * triangles))
        return false;
    ListTriangles(count);
    DrawMemoInput in{t->id_, t->writes_, &job, memoTriangles_.data(), static_cast<int>(memoTriangles_.size())};
    if (!memo_.Take(in))
        return false;
    if (batchLimit_ <= 0) {
        FlushBatch();
        backdrop_.MarkAll(target_->texture_);
        memo_.BlendTaken(job.target, &bands_);
        return true;
    }
    // Blended in its place among the batch's draws: a layer of kept symbols
    // and fresh labels stays one batch, shared among the raster threads.
    if (batch_.target && (batch_.target != target_ || batch_.runs.size() >= kKeptRunsMax))
        FlushBatch();
    AddKeptToBatch(job, memo_.HoldTaken());
    return true;
}

// The draw's triangles as a list into memoTriangles_.
void GpuContext::ListTriangles(UINT count)
{
    const bool list = topology_ == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;
    const int triangles = list ? static_cast<int>(count / 3) : static_cast<int>(count) - 2;
    memoTriangles_.clear();
    for (int i = 0; i < triangles; i++) {
        if (list) {
            memoTriangles_.insert(memoTriangles_.end(), drawn_ + 3 * i, drawn_ + 3 * i + 3);
        } else {
            // The odd triangles of a strip with their first two corners swapped, as AddToBatch lists them.
            memoTriangles_.push_back(drawn_[static_cast<size_t>(i + (i % 2))]);
            memoTriangles_.push_back(drawn_[static_cast<size_t>(i + 1 - (i % 2))]);
            memoTriangles_.push_back(drawn_[static_cast<size_t>(i + 2)]);
        }
    }
}

bool GpuContext::QueueRowDraw(std::unique_ptr<RasterRowDraw> draw)
{
    if (batchLimit_ <= 0 || !target_ || target_->texture_->mapped_ || !draw)
        return false;
    // Keyed, it may join the backdrop as any draw does.
    const std::string* key = target_->texture_ == backdrop_.Target() ? draw->Key() : nullptr;
    if (key && backdrop_.Capturing() && batch_.target == target_ && batch_.runs.size() < kKeptRunsMax) {
        const Backdrop::Offered offered = backdrop_.OfferRows(*key, *draw);
        if (offered != Backdrop::Offered::Refuse) {
            AddRowsToBatch(std::move(draw));
            if (offered == Backdrop::Offered::JoinAndEnd)
                EndBackdrop();
            return true;
        }
    }
    EndBackdrop();
    if (key)
        backdrop_.RecordRows(*key);
    else
        backdrop_.StopRecording();
    backdrop_.Mark(target_->texture_, draw->col0, draw->row0, draw->col1, draw->row1);
    if (batch_.target && (batch_.target != target_ || batch_.runs.size() >= kKeptRunsMax))
        FlushBatch();
    AddRowsToBatch(std::move(draw));
    return true;
}

void GpuContext::AddRowsToBatch(std::unique_ptr<RasterRowDraw> draw)
{
    StartBatch();
    Run run;
    run.job = MakeJob();
    run.job.terrain = nullptr;
    run.first = batch_.vertices.size();
    run.rows = draw.get();
    batch_.rowDraws.push_back(std::move(draw));
    batch_.runs.push_back(run);
}

void GpuContext::AddKeptToBatch(const RasterJob& job, const KeptSources* kept)
{
    if (!kept)
        return;
    backdrop_.MarkKept(target_->texture_, *kept);
    StartBatch();
    Run run;
    run.job = job;
    run.job.terrain = nullptr;
    run.first = batch_.vertices.size();
    run.kept = kept;
    batch_.runs.push_back(run);
}

bool GpuContext::SameRun(const Run& run, const RasterJob& job, bool flat, uint32_t colour) const
{
    const RasterJob& b = run.job;
    if (run.kept)
        return false;
    if (job.clipX0 != b.clipX0 || job.clipY0 != b.clipY0 || job.clipX1 != b.clipX1 || job.clipY1 != b.clipY1 ||
        job.cull != b.cull)
        return false;
    if ((texture_ ? texture_->texture_ : nullptr) != run.texture)
        return false;
    const PassState &p = job.pass, &q = b.pass;
    if (p.program != q.program || p.blend != q.blend || p.sampler != q.sampler || p.dashOn != q.dashOn ||
        p.dashOff != q.dashOff)
        return false;
    if (p.program == PixelProgram::Terrain &&
        (run.terrain < 0 || std::memcmp(&terrain_, &batch_.terrains[run.terrain], sizeof(TerrainConstants)) != 0))
        return false;
    // One-colour draws keep the one-colour pixel paths: they join only their own colour.
    return flat == run.flat && (!flat || colour == run.colour);
}

void GpuContext::StartBatch()
{
    if (!batch_.target) {
        batch_.target = target_;
        target_->AddRef();
        target_->texture_->pendingDraws_ = this;
    }
}

// What the backdrop keys a draw into its target by; false for a draw into
// another target or from a picture that draws change.
bool GpuContext::DescribeForBackdrop(const RasterJob& job, bool flat, UINT count, size_t listVertices, BackdropDraw* d)
{
    GpuTexture* t = texture_ ? texture_->texture_ : nullptr;
    if ((t && (t->desc_.BindFlags & D3D11_BIND_RENDER_TARGET)) || target_->texture_ != backdrop_.Target())
        return false;
    d->textureId = t ? t->id_ : 0;
    d->textureWrites = t ? t->writes_ : 0;
    d->job = &job;
    d->vertices = ListOf(count);
    d->count = static_cast<int>(listVertices);
    d->copy = t && CopiesPicture(job, d->vertices, d->count, flat);
    return true;
}

// A draw while the backdrop is open: batched after the clear and the draws
// before it when it joins.
bool GpuContext::AddToBackdrop(const RasterJob& job, bool flat, UINT count, size_t listVertices)
{
    BackdropDraw d;
    if (batch_.target != target_ || batch_.runs.size() >= kKeptRunsMax ||
        batch_.vertices.size() + listVertices > static_cast<size_t>(batchLimit_) ||
        !DescribeForBackdrop(job, flat, count, listVertices, &d))
        return false;
    const Backdrop::Offered offered = backdrop_.Offer(d);
    if (offered == Backdrop::Offered::Refuse)
        return false;
    // A backdrop copied back drops its draws: copies of pictures that move
    // now and then are not worth keeping in the draw memo then.
    if ((d.copy && !backdrop_.DrawnAgain()) || !DrawKept(job, flat, count))
        AddToBatch(job, flat, d.vertices[0].colour, count);
    if (offered == Backdrop::Offered::JoinAndEnd)
        EndBackdrop();
    return true;
}

// The backdrop ends: the batch holds just the clear and its draws.
void GpuContext::EndBackdrop()
{
    if (!backdrop_.Capturing())
        return;
    GpuTexture* t = batch_.target ? batch_.target->texture_ : nullptr;
    if (t != backdrop_.Target())
        t = nullptr; // never so: the backdrop's draws go into its target's batch
    switch (backdrop_.End()) {
    case Backdrop::Outcome::Reuse:
        backdropReuses_++;
        DropBatchDraws();
        if (t) {
            // Copied back band by band with the draws that follow, which
            // wait in the batch with it.
            batch_.restoreFrom = RasterClear{};
            batch_.restore = backdrop_.Restore(&batch_.restoreFrom);
            backdrop_.Extend();
        }
        break;
    case Backdrop::Outcome::DrawAndKeep:
        FlushBatch();
        if (t)
            backdrop_.Keep(&bands_);
        break;
    case Backdrop::Outcome::Draw:
        break;
    }
}

// Forgets the batch's clear and draws; the batch stays for its target.
void GpuContext::DropBatchDraws()
{
    memo_.ReleaseHeld();
    batch_.rowDraws.clear();
    batch_.vertices.clear();
    batch_.runs.clear();
    batch_.terrains.clear();
    batch_.clear = false;
    for (GpuShaderResourceView*& t : batch_.textures) {
        t->texture_->pendingDraws_ = nullptr;
        SafeRelease(t);
    }
    batch_.textures.clear();
    if (batch_.target)
        batch_.target->texture_->pendingDraws_ = this;
}

void GpuContext::AddToBatch(const RasterJob& job, bool flat, uint32_t colour, UINT count)
{
    StartBatch();
    if (batch_.runs.empty() || !SameRun(batch_.runs.back(), job, flat, colour)) {
        Run run;
        run.job = job;
        run.job.terrain = nullptr; // set when the batch is drawn: the list may move until then
        run.first = batch_.vertices.size();
        run.flat = flat;
        run.colour = colour;
        run.texture = texture_ ? texture_->texture_ : nullptr;
        if (job.pass.program == PixelProgram::Terrain) {
            run.terrain = static_cast<int>(batch_.terrains.size());
            batch_.terrains.push_back(terrain_);
        }
        if (texture_ && std::find(batch_.textures.begin(), batch_.textures.end(), texture_) == batch_.textures.end()) {
            texture_->AddRef();
            texture_->texture_->pendingDraws_ = this;
            batch_.textures.push_back(texture_);
        }
        batch_.runs.push_back(run);
    }
    VertexStore& out = batch_.vertices;
    const RasterVertex* v = drawn_;
    size_t before = out.size();
    if (topology_ == D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST) {
        out.Add(v, count - count % 3);
    } else {
        // The odd triangles of a strip with their first two corners swapped, as the strip is drawn.
        for (UINT i = 0; i + 2 < count; i++) {
            out.push_back(v[i + (i % 2)]);
            out.push_back(v[i + 1 - (i % 2)]);
            out.push_back(v[i + 2]);
        }
    }
    batch_.runs.back().count += out.size() - before;
}

// The batch's runs as the rasterizer takes them, into b.raster; its clear
// or copy-back into clear (null when it has none).
const RasterClear* GpuContext::HandOver(Batch& b, RasterClear* clear)
{
    b.raster.clear();
    for (const Run& run : b.runs) {
        RasterRun r{run.job, b.vertices.data() + run.first, static_cast<int>(run.count), run.flat, run.kept, run.rows};
        if (run.terrain >= 0)
            r.job.terrain = &b.terrains[run.terrain];
        b.raster.push_back(r);
    }
    if (!b.clear && !b.restore)
        return nullptr;
    GpuTexture* target = b.target->texture_;
    *clear = b.restore ? b.restoreFrom : RasterClear{};
    clear->target = RasterSurface{target->texels_.get(), target->Width(), target->Height(), target->Width()};
    clear->word = b.clearWord;
    return clear;
}

// Forgets a drawn batch and lets go of its target and pictures; those the
// batch filling now uses stay marked as waiting for it.
void GpuContext::ReleaseBatch(Batch& b)
{
    b.clear = false;
    b.restore = false;
    b.rowDraws.clear();
    b.vertices.clear();
    b.runs.clear();
    b.terrains.clear();
    b.raster.clear();
    if (b.target) {
        b.target->texture_->pendingDraws_ = nullptr;
        SafeRelease(b.target);
    }
    for (GpuShaderResourceView*& t : b.textures) {
        t->texture_->pendingDraws_ = nullptr;
        SafeRelease(t);
    }
    b.textures.clear();
    if (&b != &batch_) {
        if (batch_.target)
            batch_.target->texture_->pendingDraws_ = this;
        for (GpuShaderResourceView* t : batch_.textures)
            t->texture_->pendingDraws_ = this;
    }
}

// Waits for the batch the raster threads draw (drawing what is left of it).
void GpuContext::LandFlight()
{
    if (!inFlight_)
        return;
    bands_.Finish();
    inFlight_ = false;
    ReleaseBatch(flying_);
}

// A large batch goes to the raster threads unless the one before is still
// under way (it grows meanwhile); never while the backdrop is open, whose
// draws a reuse drops.
void GpuContext::SendBatch()
{
    const bool large =
        batchLimit_ > 0 && batch_.vertices.size() >= static_cast<size_t>(std::min(kSendVertices, batchLimit_ / 2));
    if (!large || bands_.Threads() < 2 || backdrop_.Capturing() || (inFlight_ && !bands_.Done()) || !batch_.target)
        return;
    LandFlight();
    std::swap(batch_, flying_);
    RasterClear clear;
    const RasterClear* first = HandOver(flying_, &clear);
    inFlight_ =
        flight_.Launch(flying_.raster.data(), static_cast<int>(flying_.raster.size()), &bands_, splitPixels_, first);
    if (!inFlight_)
        ReleaseBatch(flying_);
}

void GpuContext::FlushBatch()
{
    LandFlight();
    EndBackdrop();
    if (!batch_.target)
        return;
    RasterClear clear;
    const RasterClear* first = HandOver(batch_, &clear);
    RasterizeRuns(batch_.raster.data(), static_cast<int>(batch_.raster.size()), &bands_, splitPixels_, first);
    memo_.ReleaseHeld();
    ReleaseBatch(batch_);
}

GpuRenderTargetView* GpuPeekRenderTarget(ID3D11DeviceContext* context)
{
    auto* ours = ExactCast<GpuContext>(context);
    return ours ? ours->PeekTarget() : nullptr;
}

GpuKeptLayer* GpuKeepingLayer(ID3D11DeviceContext* context)
{
    auto* ours = ExactCast<GpuContext>(context);
    return ours ? ours->keeping : nullptr;
}

void GpuKeepLayerDraws(ID3D11DeviceContext* context, GpuKeptLayer* layer)
{
    if (auto* ours = ExactCast<GpuContext>(context))
        ours->keeping = layer;
}

bool GpuQueueRowDraw(ID3D11DeviceContext* context, std::unique_ptr<RasterRowDraw> draw)
{
    auto* ours = ExactCast<GpuContext>(context);
    return ours && ours->QueueRowDraw(std::move(draw));
}

void GpuNoteDirectWrite(ID3D11DeviceContext* context, int x0, int y0, int x1, int y1)
{
    if (auto* ours = ExactCast<GpuContext>(context))
        ours->NoteDirectWrite(x0, y0, x1, y1);
}

void SettlePendingDraws(GpuTexture* texture)
{
    if (texture && texture->pendingDraws_)
        texture->pendingDraws_->FlushBatch();
}

GpuContext* CreateGpuContext(GpuDevice* device)
{
    return new GpuContext(device);
}

void ReleaseGpuContext(GpuContext* context)
{
    if (context)
        context->Release();
}

ID3D11DeviceContext* AsContextInterface(GpuContext* context)
{
    return context;
}

HRESULT GpuApplyPass(ID3D11DeviceContext* context, const AppliedPass& pass)
{
    auto* ours = ExactCast<GpuContext>(context);
    if (!ours)
        return E_INVALIDARG;
    ours->Apply(pass);
    return S_OK;
}

// ---- inspection -------------------------------------------------------------

HRESULT TakeInjectedMapFailure()
{
    HRESULT hr = g_failNextMap;
    g_failNextMap = S_OK;
    return hr;
}

HRESULT InjectedDeviceFailure()
{
    return g_failDevice.load();
}

void GpuFailNextMap(HRESULT code)
{
    g_failNextMap = code;
}

void GpuFailDeviceCreation(HRESULT code)
{
    g_failDevice.store(code);
}

void GpuRasterThreadsForNewDevices(int threads, int64_t splitPixels)
{
    g_rasterThreads.store(threads);
    g_splitPixels.store(splitPixels);
}

void GpuBatchDrawsForNewDevices(int vertices)
{
    g_batchVertices.store(vertices);
}

void GpuRecordDraws(bool on)
{
    g_recording = on;
}

const std::vector<GpuDrawRecord>& GpuRecordedDraws()
{
    return g_records;
}

void GpuClearRecordedDraws()
{
    g_records.clear();
}

bool GpuReadPixels(ID3D11Resource* resource, std::vector<uint32_t>* pixels, int* width, int* height)
{
    GpuTexture* t = AsGpuTexture(resource);
    if (!t || !pixels)
        return false;
    SettlePendingDraws(t);
    size_t n = static_cast<size_t>(t->Width()) * t->Height();
    pixels->assign(t->texels_.get(), t->texels_.get() + n);
    if (width)
        *width = t->Width();
    if (height)
        *height = t->Height();
    return true;
}

bool GpuWritePng(ID3D11Resource* resource, const char* path)
{
    GpuTexture* t = AsGpuTexture(resource);
    SettlePendingDraws(t);
    return t && path && WriteFramePng(*t, path);
}

uint32_t GpuReadPixel(ID3D11Resource* resource, int x, int y)
{
    GpuTexture* t = AsGpuTexture(resource);
    if (!t || x < 0 || y < 0 || x >= t->Width() || y >= t->Height())
        return 0;
    SettlePendingDraws(t);
    return t->texels_[static_cast<size_t>(y) * t->Width() + x];
}

void GpuSkipCoveredClears(bool on)
{
    SkipCoveredClears(on);
}

void GpuKeepBackdrops(bool on)
{
    Backdrop::Enable(on);
}

long GpuBackdropReuses(ID3D11DeviceContext* context)
{
    auto* c = ExactCast<GpuContext>(context);
    return c ? c->BackdropReuses() : 0;
}

void GpuKeepRepeatedDraws(bool on)
{
    DrawMemo::Enable(on);
}

size_t GpuKeptDrawWords(ID3D11DeviceContext* context)
{
    auto* c = ExactCast<GpuContext>(context);
    return c ? c->KeptDrawWords() : 0;
}
