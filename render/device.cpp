// The renderer's device, swap chain, effect and frame (see device.h).
// InitD3D builds everything in a fixed order and stops at the first failure;
// CleanupD3D releases it in the reverse order and may run more than once.
#include "render/device.h"
#include "render/layer_cache.h"

#include "platform/files.h"
#include "platform/log.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "render/bitmap_fonts.h"
#include "render/screen_centre.h"
#include "render/snapshot.h"
#include "render/system_text.h"
#include "render/textures.h"

#include <cstdio>
#include <cstring>
#include <memory>


// The one device state that every draw and mapping reads. CleanupD3D nulls its pointers, so
// InitD3D can run again on the same object.
RenderDeviceState RenderDevice;
float TerrainColors[4][4];

namespace {

// The client size that ReadClientSize falls back to when there is no window or GetClientRect
// fails. SetHeadlessClientSize changes it, and it ignores a size that is not positive.
int g_headlessWidth = 640, g_headlessHeight = 480;

// A null pointer is skipped, and a released one is set to null, so a second CleanupD3D does
// nothing to it.
template <class T>
void ReleaseOne(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The fold releases the arguments left to right, so the order in which they are passed is the
// order of release.
template <class... T>
void SafeReleaseAll(T*&... p)
{
    (ReleaseOne(p), ...);
}

// Entry t names the technique of enum value t. InitD3D fills RenderDevice.techniques[t] from it,
// so this order must follow RenderTechnique.
const char* const kTechniqueNames[TechCount] = {"Render",  "Render1", "Render2", "Render3",
                                                "Render4", "Render5", "Render6"};

// Gives the text written to System.info. Any type outside the three gives the UNKNOWN name.
const char* DriverTypeName(int type)
{
    switch (type) {
    case D3D_DRIVER_TYPE_HARDWARE:
        return "D3D_DRIVER_TYPE_HARDWARE";
    case D3D_DRIVER_TYPE_WARP:
        return "D3D_DRIVER_TYPE_WARP";
    case D3D_DRIVER_TYPE_REFERENCE:
        return "D3D_DRIVER_TYPE_REFERENCE";
    default:
        return "D3D_DRIVER_TYPE_UNKNOWN";
    }
}

const char* FeatureLevelName(D3D_FEATURE_LEVEL level)
{
    switch (level) {
    case D3D_FEATURE_LEVEL_9_1:
        return "D3D_FEATURE_LEVEL_9_1";
    case D3D_FEATURE_LEVEL_9_2:
        return "D3D_FEATURE_LEVEL_9_2";
    case D3D_FEATURE_LEVEL_9_3:
        return "D3D_FEATURE_LEVEL_9_3";
    case D3D_FEATURE_LEVEL_10_0:
        return "D3D_FEATURE_LEVEL_10_0";
    case D3D_FEATURE_LEVEL_10_1:
        return "D3D_FEATURE_LEVEL_10_1";
    case D3D_FEATURE_LEVEL_11_0:
        return "D3D_FEATURE_LEVEL_11_0";
    default:
        return "D3D_FEATURE_LEVEL_UNKNOWN";
    }
}

// Width and height come from the client rectangle, for example right 800 and left 0 give 800.
void ReadClientSize(HWND window, int* w, int* h)
{
    RECT rc{};
    if (window && GetClientRect(window, &rc)) {
        *w = rc.right - rc.left;
        *h = rc.bottom - rc.top;
    } else {
        *w = g_headlessWidth;
        *h = g_headlessHeight;
    }
}

// Tries hardware, then WARP, then reference, and keeps the first that succeeds. It records that
// driver type, and level receives the best of 11_0, 10_1 and 10_0 that was obtained. When all
// three fail, the last failure is returned.
HRESULT CreateDeviceAndSwapChain(HWND window, int w, int h, D3D_FEATURE_LEVEL* level)
{
    DXGI_SWAP_CHAIN_DESC sd{};
    sd.BufferDesc.Width = static_cast<UINT>(w);
    sd.BufferDesc.Height = static_cast<UINT>(h);
    sd.BufferDesc.RefreshRate = {60, 1};
    sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    // Two samples per pixel; the rasterizer enables multisampling to match.
    sd.SampleDesc = {2, 0};
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 1;
    sd.OutputWindow = window;
    sd.Windowed = TRUE;
    sd.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    const D3D_DRIVER_TYPE drivers[] = {D3D_DRIVER_TYPE_HARDWARE, D3D_DRIVER_TYPE_WARP, D3D_DRIVER_TYPE_REFERENCE};
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    HRESULT hr = E_FAIL;
    for (D3D_DRIVER_TYPE type : drivers) {
        // The count 3 must equal the length of levels.
        hr = D3D11CreateDeviceAndSwapChain(nullptr, type, nullptr, 0, levels, 3, D3D11_SDK_VERSION, &sd,
                                           &RenderDevice.swapChain, &RenderDevice.device, level,
                                           &RenderDevice.context);
        if (SUCCEEDED(hr)) {
            RenderDevice.driverType = type;
            return hr;
        }
    }
    return hr;
}

// The view keeps its own reference to the back buffer, so the texture is released here whether or
// not the view was made. It then binds the view with no depth view and records it as the current
// target.
HRESULT CreateBackBufferView()
{
    ID3D11Texture2D* back = nullptr;
    HRESULT hr = RenderDevice.swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&back));
    if (FAILED(hr))
        return hr;
    hr = RenderDevice.device->CreateRenderTargetView(back, nullptr, &RenderDevice.backBufferView);
    back->Release();
    if (FAILED(hr))
        return hr;
    RenderDevice.context->OMSetRenderTargets(1, &RenderDevice.backBufferView, nullptr);
    SetRenderTarget(RenderDevice.backBufferView);
    return S_OK;
}

// The viewport covers the whole client area. The orthographic matrix maps x from 0 to W and y from
// 0 at the top down to H. savedViewport is what RestoreViewport sets again and what
// GetViewportSize reports.
void SetUpViewport()
{
    RenderDevice.viewport = {0, 0, RenderDevice.clientWidth, RenderDevice.clientHeight, 0.0f, 1.0f};
    RenderDevice.orthographic =
        XMMatrixOrthographicOffCenterLH(0, RenderDevice.clientWidth, RenderDevice.clientHeight, 0, 0, 1);
    RenderDevice.context->RSSetViewports(1, &RenderDevice.viewport);
    RenderDevice.savedViewport = RenderDevice.viewport;
}

// -1 when the file cannot be found or read, else the effect's creation result.
HRESULT CreateEffect(D3D_FEATURE_LEVEL level)
{
    char path[512 + 32];
    // Picks the effect file by the level obtained: levels below 9_2 take the 9_1 file.
    const char* name = level < D3D_FEATURE_LEVEL_9_2 ? "QRDLX_91.fxo" : "QRDLX30_11.fxo";
    // snprintf truncates a root too long for the buffer rather than overrunning it.
    std::snprintf(path, sizeof(path), "%s/System/%s", ProgramRoot, name);
    // The program ends on a failure here with no more than "DirectX Error":
    // the log says which file it was.
    uint32_t length = 0;
    // The file is opened only when its length was read with result 0 and is above zero, so an
    // empty file is reported as unreadable.
    FILE* file = GetFileLength(path, &length) == 0 && length > 0 ? OpenFile(path, "rb") : nullptr;
    if (!file) {
        WriteLogF("Effect file %s cannot be read", path);
        return -1;
    }
    // unique_ptr frees the bytes on every return below.
    std::unique_ptr<char[]> bytes(new char[length]);
    size_t got = std::fread(bytes.get(), 1, length, file);
    std::fclose(file);
    // A short read counts as unreadable and gives -1, not a partial effect.
    if (got != length) {
        WriteLogF("Effect file %s cannot be read", path);
        return -1;
    }
    HRESULT hr = D3DX11CreateEffectFromMemory(bytes.get(), length, 0, RenderDevice.device, &RenderDevice.effect);
    if (FAILED(hr))
        WriteLogF("Effect file %s is damaged (%u bytes): no effect made of it", path, static_cast<unsigned>(length));
    return hr;
}

// Back faces are culled and clockwise is the front, so quads wound anticlockwise on screen are not
// drawn. Depth clipping is off because every vertex has z 0. A failed creation is not fatal: the
// context keeps its default state.
void CreateRasterizerState()
{
    D3D11_RASTERIZER_DESC rd{};
    rd.FillMode = D3D11_FILL_SOLID;
    rd.CullMode = D3D11_CULL_BACK;
    rd.FrontCounterClockwise = FALSE; // clockwise on screen is the front
    rd.DepthClipEnable = FALSE;
    rd.ScissorEnable = FALSE;
    rd.MultisampleEnable = TRUE;
    rd.AntialiasedLineEnable = TRUE;
    if (SUCCEEDED(RenderDevice.device->CreateRasterizerState(&rd, &RenderDevice.rasterizerState)))
        RenderDevice.context->RSSetState(RenderDevice.rasterizerState);
}

// The offsets 0, 12, 16 and 24 follow the packed RenderVertex: position 12 bytes, colour 4,
// texture coordinate 8, then lineLength, 28 in all. The signature comes from pass 0 of TechRender,
// so InitD3D fills the techniques before this runs.
HRESULT CreateInputLayout()
{
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"LINELENGTH", 0, DXGI_FORMAT_R32_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    D3DX11_PASS_DESC pass{};
    RenderDevice.techniques[TechRender]->GetPassByIndex(0)->GetDesc(&pass);
    HRESULT hr = RenderDevice.device->CreateInputLayout(elements, 4, pass.pIAInputSignature,
                                                        pass.IAInputSignatureSize, &RenderDevice.inputLayout);
    if (SUCCEEDED(hr))
        RenderDevice.context->IASetInputLayout(RenderDevice.inputLayout);
    return hr;
}

// Holds 30000 × 28 = 840000 bytes. It is dynamic with CPU write access, so every BeginDraw maps it
// with WRITE_DISCARD. It is bound once at slot 0 with a stride of 28.
HRESULT CreateVertexBuffer()
{
    D3D11_BUFFER_DESC bd{};
    bd.ByteWidth = kRenderVertexCapacity * sizeof(RenderVertex);
    bd.Usage = D3D11_USAGE_DYNAMIC;
    bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    HRESULT hr = RenderDevice.device->CreateBuffer(&bd, nullptr, &RenderDevice.vertexBuffer);
    if (FAILED(hr))
        return hr;
    UINT stride = sizeof(RenderVertex), offset = 0;
    RenderDevice.context->IASetVertexBuffers(0, 1, &RenderDevice.vertexBuffer, &stride, &offset);
    return S_OK;
}

// The perspective projection uses a field of view of π/2, a near plane of 0.01 and a far plane of
// 100. The eye and look-at point are combined with it only in BuildShaderMatrix.
void SetUpMatrices(float aspect)
{
    D3DXMatrixIdentity(&RenderDevice.shaderMatrix);
    D3DXMatrixIdentity(&RenderDevice.translation);
    D3DXMatrixIdentity(&RenderDevice.view);
    D3DXMatrixIdentity(&RenderDevice.projection);
    D3DXMatrixPerspectiveFovLH(&RenderDevice.projection, D3DX_PI / 2, aspect, 0.01f, 100.0f);
}

// The last ShaderMatrix built and what it was built from: the eye, the
// point looked at and the projection seldom change between draws, and
// building the matrix showed in profiles of many small draws.
struct ShaderMatrixInputs {
    D3DXVECTOR3 eye, at;
    D3DXMATRIX projection;
};
struct BuiltShaderMatrix {
    // False until the first build. After that the inputs alone decide whether a rebuild is needed.
    bool valid = false;
    ShaderMatrixInputs from;
    D3DXMATRIX view, translation, shaderMatrix;
};
BuiltShaderMatrix g_built;

// ShaderMatrix = V x P x T, as every draw builds it; the same inputs give the
// same matrices, so a draw with the last inputs takes the last result.
void BuildShaderMatrix()
{
    RenderDeviceState& d = RenderDevice;
    ShaderMatrixInputs in{d.eye, d.at, d.projection};
    // Compares bytes, not values. An equal value with other bits, such as -0.0 against 0.0, only
    // costs a rebuild.
    if (!g_built.valid || std::memcmp(&in, &g_built.from, sizeof in) != 0) {
        const D3DXVECTOR3 up{0, 1, 0};
        // The translation is zero, so T is the identity. The product keeps the order V × P × T.
        D3DXMatrixTranslation(&g_built.translation, 0, 0, 0);
        D3DXMatrixLookAtLH(&g_built.view, &d.eye, &d.at, &up);
        D3DXMatrixMultiply(&g_built.shaderMatrix, &g_built.view, &d.projection);
        D3DXMatrixMultiply(&g_built.shaderMatrix, &g_built.shaderMatrix, &g_built.translation);
        g_built.from = in;
        g_built.valid = true;
    }
    // Copies the result out, so readers of RenderDevice.view, translation and shaderMatrix see
    // what a fresh build would give.
    d.translation = g_built.translation;
    d.view = g_built.view;
    d.shaderMatrix = g_built.shaderMatrix;
}

// The effect's two variables every draw sets, found by name once per effect.
struct DrawVariables {
    // The effect the two variables were found in. A different effect pointer makes VariablesOf
    // look them up again.
    ID3DX11Effect* effect = nullptr;
    ID3DX11EffectMatrixVariable* matrix = nullptr;
    ID3DX11EffectShaderResourceVariable* texture = nullptr;
};
DrawVariables g_drawVariables;

const DrawVariables& VariablesOf(ID3DX11Effect* effect)
{
    if (g_drawVariables.effect != effect) {
        g_drawVariables.effect = effect;
        g_drawVariables.matrix = effect->GetVariableByName("ShaderMatrix")->AsMatrix();
        g_drawVariables.texture = effect->GetVariableByName("diffuseTexture")->AsShaderResource();
    }
    return g_drawVariables;
}

} // namespace

void SetHeadlessClientSize(int width, int height)
{
    if (width > 0 && height > 0) {
        g_headlessWidth = width;
        g_headlessHeight = height;
    }
}

// Returns 0 once every step has passed, or the first failing HRESULT. A failed start leaves ready
// at 0 and the partly built objects held until the next CleanupD3D.
int InitD3D(HWND window)
{
    CleanupD3D(); // a display re-creation after a failed start finds leftovers
    int w, h;
    ReadClientSize(window, &w, &h);
    // The client size as float, which the mappings and the viewport read.
    RenderDevice.clientWidth = static_cast<float>(w);
    RenderDevice.clientHeight = static_cast<float>(h);
    // The mappings and the mouse scaling assume an aspect of 1.0, so the small
    // windows use it too rather than squeezing the picture.
    const float aspect = 1.0f;
    ClearTextureSpinFlag();

    // Only a starting value; device creation overwrites it with the level obtained.
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    HRESULT hr = CreateDeviceAndSwapChain(window, w, h, &level);
    if (FAILED(hr))
        return hr;
    // Written straight after the device exists, so System.info records the driver and level even
    // when a later step fails.
    WriteIniString(DriverTypeName(RenderDevice.driverType), "System.info", "DirectX", "DriverType");
    WriteIniString(FeatureLevelName(level), "System.info", "DirectX", "FeatureLevel");
    if (FAILED(hr = CreateBackBufferView()))
        return hr;
    SetUpViewport();
    // An unreadable effect file gives -1, which InitD3D returns as is.
    if (FAILED(hr = CreateEffect(level)))
        return hr;
    for (int t = 0; t < TechCount; t++)
        RenderDevice.techniques[t] = RenderDevice.effect->GetTechniqueByName(kTechniqueNames[t]);
    CreateRasterizerState();
    if (FAILED(hr = CreateInputLayout()))
        return hr;
    if (FAILED(hr = CreateVertexBuffer()))
        return hr;
    SetUpMatrices(aspect);
    // Fonts, text objects, the snapshot target and the Alt+Enter block return no result here, so
    // none of them can fail the start.
    LoadBitmapFonts();
    CreateTextObjects(RenderDevice.device);
    CreateSnapshotTarget(RenderDevice.device, w, h);
    BlockAltEnter(window);
    // Set only after every checked step has passed. PresentFrame refuses to present without it.
    RenderDevice.ready = 1;
    return 0;
}

// ready is cleared first, so PresentFrame refuses from here on. The layer caches are forgotten
// before the objects they could refer to are released. The DXGI objects go before the device, and
// the context is cleared and flushed before it and the device are released. It always returns 1.
int CleanupD3D()
{
    RenderDeviceState& d = RenderDevice;
    d.ready = 0;
    ForgetLayerCaches();
    SafeReleaseAll(d.dxgiFactory, d.dxgiAdapter, d.dxgiDevice);
    ReleaseSnapshotTarget();
    ReleaseTextObjects();
    ReleaseTextureSlots();
    SafeReleaseAll(d.rasterizerState, d.vertexBuffer, d.inputLayout, d.backBufferView);
    // Only set to null: the target is not owned here, and the back buffer view was released just
    // above.
    d.currentTarget = nullptr;
    SafeReleaseAll(d.effect, d.swapChain);
    g_drawVariables = DrawVariables{}; // a new effect may come at the same address
    for (auto& t : d.techniques)
        t = nullptr;
    if (d.context) {
        d.context->ClearState();
        d.context->Flush();
    }
    SafeReleaseAll(d.context, d.device);
    d.offscreen = 0;
    return 1;
}

// Returns 0 with no device, and E_FAIL with a device but no context. For example, 0x80FF0000
// clears to r 1, g 0, b 0, a 128/255 ≈ 0.502. With no current target nothing is cleared, yet the
// result is still 0.
int ClearTarget(uint32_t colour)
{
    if (!RenderDevice.device)
        return 0;
    if (!RenderDevice.context)
        return E_FAIL;
    float c[4] = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                  static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f};
    if (RenderDevice.currentTarget)
        RenderDevice.context->ClearRenderTargetView(RenderDevice.currentTarget, c);
    return 0;
}

// Presents at once without waiting for a vertical blank. It returns -1 when not ready, when there
// is no swap chain, or when Present fails.
int PresentFrame()
{
    if (!RenderDevice.ready || !RenderDevice.swapChain)
        return -1;
    return FAILED(RenderDevice.swapChain->Present(0, 0)) ? -1 : 0;
}

void RestoreViewport()
{
    if (RenderDevice.context)
        RenderDevice.context->RSSetViewports(1, &RenderDevice.savedViewport);
}

// The float sizes are truncated to int. A null pointer skips its value.
void GetViewportSize(int* width, int* height)
{
    if (width)
        *width = static_cast<int>(RenderDevice.savedViewport.Width);
    if (height)
        *height = static_cast<int>(RenderDevice.savedViewport.Height);
}

// Recorded even without a context, so a later clear uses it. A null view unbinds the target.
void SetRenderTarget(ID3D11RenderTargetView* view)
{
    RenderDevice.currentTarget = view;
    if (RenderDevice.context)
        RenderDevice.context->OMSetRenderTargets(1, &view, nullptr);
}

void SetOffscreenFlag(uint8_t flag)
{
    RenderDevice.offscreen = flag;
}

// Each step stores its interface in the state. On a failure the ones already got stay held until
// CleanupD3D releases them. It needs a device.
void BlockAltEnter(HWND window)
{
    RenderDeviceState& d = RenderDevice;
    if (FAILED(d.device->QueryInterface(IID_IDXGIDevice, reinterpret_cast<void**>(&d.dxgiDevice))))
        return;
    if (FAILED(d.dxgiDevice->GetParent(IID_IDXGIAdapter, reinterpret_cast<void**>(&d.dxgiAdapter))))
        return;
    if (FAILED(d.dxgiAdapter->GetParent(IID_IDXGIFactory, reinterpret_cast<void**>(&d.dxgiFactory))))
        return;
    d.dxgiFactory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);
}

// Maps the 640 × 480 virtual screen to clip space: x 0, 320 and 640 give -1, 0 and 1. For y, 0
// gives 1 and 480 gives -1.
float VirtualToClipX(float x)
{
    return x / 320.0f - 1.0f;
}

float VirtualToClipY(float y)
{
    return 1.0f - y / 240.0f;
}

// X reads no cy, so 0 is passed. For example, with a width of 1280 and cx 320, x = 320 gives 0 and
// x = 960 gives 2 × 640 / 1280 + 1 - 1 = 1. One map pixel is one client pixel about the centre.
float MapPixelToClipX(float x, float cx)
{
    return TakeMapPixelClip(cx, 0.0f).X(x);
}

float MapPixelToClipY(float y, float cy)
{
    return TakeMapPixelClip(0.0f, cy).Y(y);
}

MapPixelClip TakeMapPixelClip(float cx, float cy)
{
    return {cx, cy, static_cast<float>(RenderDevice.clientWidth), static_cast<float>(RenderDevice.clientHeight),
            cx / 320.0f, 1.0f - cy / 240.0f};
}

// For example, on a 1280 × 960 client with centre (320, 240), px = x - 320 + 640, so map x 320
// lands at client x 640. FromClientPixels undoes exactly this sum.
void ToClientPixels(float x, float y, float* px, float* py)
{
    float cx, cy;
    GetScreenCentre(&cx, &cy);
    *px = x - cx + RenderDevice.clientWidth * cx / 640.0f;
    *py = y - cy + RenderDevice.clientHeight * cy / 480.0f;
}

void FromClientPixels(float px, float py, float* x, float* y)
{
    float cx, cy;
    GetScreenCentre(&cx, &cy);
    *x = px + cx - RenderDevice.clientWidth * cx / 640.0f;
    *y = py + cy - RenderDevice.clientHeight * cy / 480.0f;
}

// The offscreen flag swaps in techniques 4 and 5.
RenderTechnique TexturedTechnique()
{
    return RenderDevice.offscreen ? TechRender4 : TechRender;
}

RenderTechnique ColouredTechnique()
{
    return RenderDevice.offscreen ? TechRender5 : TechRender1;
}

// Builds with the current eye, look-at point and projection, so the next FinishDraw sets this same
// matrix unless they change first.
const D3DXMATRIX& NextShaderMatrix()
{
    BuildShaderMatrix();
    return RenderDevice.shaderMatrix;
}

// On failure *vertices is null. On success the caller must call FinishDraw to unmap. WRITE_DISCARD
// gives fresh memory, so each draw writes all its vertices from index 0, no more than
// kRenderVertexCapacity.
HRESULT BeginDraw(RenderVertex** vertices)
{
    *vertices = nullptr;
    if (!RenderDevice.context || !RenderDevice.vertexBuffer)
        return E_FAIL;
    D3D11_MAPPED_SUBRESOURCE mapped;
    HRESULT hr = RenderDevice.context->Map(RenderDevice.vertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
    if (FAILED(hr))
        return hr;
    *vertices = static_cast<RenderVertex*>(mapped.pData);
    return S_OK;
}

void FinishDraw(int count, D3D11_PRIMITIVE_TOPOLOGY topology, RenderTechnique technique,
                ID3D11ShaderResourceView* texture)
{
    RenderDeviceState& d = RenderDevice;
    // The unmap always comes first, even when the draw is then skipped for a missing effect or
    // technique, so every successful BeginDraw is matched.
    d.context->Unmap(d.vertexBuffer, 0);
    d.context->IASetPrimitiveTopology(topology);
    if (!d.effect || !d.techniques[technique])
        return;
    BuildShaderMatrix();
    const DrawVariables& vars = VariablesOf(d.effect);
    vars.matrix->SetMatrix(d.shaderMatrix);
    // A null texture leaves the effect's last texture set.
    if (texture)
        vars.texture->SetResource(texture);
    ID3DX11EffectTechnique* t = d.techniques[technique];
    D3DX11_TECHNIQUE_DESC desc{};
    if (FAILED(t->GetDesc(&desc)))
        return;
    // Every pass draws the same count vertices from the start of the buffer.
    for (UINT p = 0; p < desc.Passes; p++) {
        t->GetPassByIndex(p)->Apply(0, d.context);
        d.context->Draw(static_cast<UINT>(count), 0);
    }
}
