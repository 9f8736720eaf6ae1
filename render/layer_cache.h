// Map layers kept from one frame to the next over an area wider than the
// screen: a layer states everything it draws from, but where the map stands,
// as a key; while the key holds, the kept layer is placed again, moved by
// whole pixels with the map, instead of being drawn (kept_layer.h); the
// frame that keeps it draws it and notes its draws, and the keeper thread
// makes of them what is placed (until then, frames draw it afresh). A key
// that misses anything the layer reads would show stale pixels, so a layer
// puts in it every input it takes, and AddRendererState adds what every draw
// of the renderer reads. GUI thread only.
#pragma once

#include "platform/gpu/kept_layer.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

class LayerKey {
public:
    template <class T>
    void Add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes_.insert(bytes_.end(), p, p + sizeof(T));
    }
    void AddBytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The client size, the offscreen flag, the bound target and the viewport.
void AddRendererState(LayerKey* key);

class KeptMapLayer {
public:
    KeptMapLayer();
    ~KeptMapLayer();
    KeptMapLayer(const KeptMapLayer&) = delete;
    KeptMapLayer& operator=(const KeptMapLayer&) = delete;

    // Whether what is kept was drawn from key.
    bool Holds(const LayerKey& key) const { return layer_.Kept() && key.Bytes() == key_; }
    // Whether draws from key are being kept (handed to the keeper thread,
    // not done yet): the layer is drawn afresh meanwhile, not kept again.
    bool Building(const LayerKey& key) const { return layer_.Building() && key.Bytes() == key_; }
    // Starts keeping the draws into the bound target, margin pixels beyond
    // its clip each side; pieces are cut with Cut (which placings may leave
    // out with pieceWise), and SetDrawing(false) keeps draws without drawing
    // them.
    bool Begin(int margin, bool pieceWise);
    bool PieceMeets(size_t k, int dx, int dy) const { return layer_.PieceMeets(k, dx, dy); }
    void Cut() { layer_.Cut(); }
    void SetDrawing(bool on) { layer_.SetDrawing(on); }
    // Ends keeping; true when the whole layer could be kept (it is, once
    // the keeper is done).
    bool End(const LayerKey& key);
    void Wait() { layer_.Wait(); }
    // Blends the kept pieces that are on (all when on is null) moved by whole
    // pixels; still: the map held still since the frame before.
    bool Place(const std::vector<uint8_t>* on, int dx, int dy, bool still);
    void Forget();
    int Margin() const { return layer_.Margin(); }

private:
    GpuKeptLayer layer_;
    std::vector<uint8_t> key_;
};

// Every layer cache lets go of what it keeps (the renderer is going).
void ForgetLayerCaches();
// Waits until every layer being kept is kept (tests and benchmarks: the
// frames themselves never wait).
void FinishLayerKeeping();
