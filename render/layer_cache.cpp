// Map layers kept between frames (see layer_cache.h).
#include "render/layer_cache.h"

#include "render/device.h"

#include <algorithm>

namespace {

// Every cache there is. GUI thread. Made on first use (caches are statics of
// their layers, made before main) and never destroyed (they may go after it).
std::vector<KeptMapLayer*>& Caches()
{
    static auto* caches = new std::vector<KeptMapLayer*>;
    return *caches;
}

} // namespace

KeptMapLayer::KeptMapLayer()
{
    Caches().push_back(this);
}

KeptMapLayer::~KeptMapLayer()
{
    Caches().erase(std::remove(Caches().begin(), Caches().end(), this), Caches().end());
}

void ForgetLayerCaches()
{
    for (KeptMapLayer* cache : Caches())
        cache->Forget();
}

void FinishLayerKeeping()
{
    for (KeptMapLayer* cache : Caches())
        cache->Wait();
}

void AddRendererState(LayerKey* key)
{
    key->Add(RenderDevice.clientWidth);
    key->Add(RenderDevice.clientHeight);
    key->Add(RenderDevice.offscreen);
    key->Add(RenderDevice.currentTarget);
    D3D11_VIEWPORT viewport{};
    UINT count = 1;
    if (RenderDevice.context)
        RenderDevice.context->RSGetViewports(&count, &viewport);
    key->Add(count);
    key->Add(viewport);
}

bool KeptMapLayer::Begin(int margin, bool pieceWise)
{
    key_.clear();
    return layer_.Begin(RenderDevice.context, margin, pieceWise);
}

bool KeptMapLayer::End(const LayerKey& key)
{
    if (!layer_.End(RenderDevice.context))
        return false;
    key_ = key.Bytes();
    return true;
}

bool KeptMapLayer::Place(const std::vector<uint8_t>* on, int dx, int dy, bool still)
{
    return layer_.Place(RenderDevice.context, on, dx, dy, still);
}

void KeptMapLayer::Forget()
{
    layer_.Forget();
    key_.clear();
}
