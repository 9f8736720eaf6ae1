// The headless test device of the renderer's pixel tests.
#include "tests/support/gpu_test_device.h"

#include <cstring>
#include <fstream>
#include <sstream>

// Reads the whole file under the program root as binary bytes; a file that cannot be opened gives
// an empty string.
std::string ReadRootFile(const std::string& relative)
{
    std::ifstream in(std::string(TVL_ROOT_DIR) + "/" + relative, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One unmultisampled RGBA8 buffer used as a render target, with every other field left zero, so no
// output window is set.
DXGI_SWAP_CHAIN_DESC HeadlessSwapChainDesc(UINT width, UINT height)
{
    DXGI_SWAP_CHAIN_DESC sd{};
    sd.BufferDesc.Width = width;
    sd.BufferDesc.Height = height;
    sd.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sd.SampleDesc.Count = 1;
    sd.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sd.BufferCount = 1;
    sd.Windowed = TRUE;
    return sd;
}

TestDevice::TestDevice(int width, int height) : width_(width), height_(height)
{
    DXGI_SWAP_CHAIN_DESC sd = HeadlessSwapChainDesc(width, height);
    D3D_FEATURE_LEVEL level;
    // WARP is Direct3D's software rasterizer, so pixel results do not depend on the machine's
    // graphics card. Any failed step below returns early: Ready() then stays false, and the
    // destructor releases whatever was made.
    if (FAILED(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0,
                                             D3D11_SDK_VERSION, &sd, &swapChain, &device, &level, &context)))
        return;
    swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&backBuffer));
    device->CreateRenderTargetView(backBuffer, nullptr, &backView);
    // Binds the back buffer, sizes the viewport to it and makes it the target that Pixel reads.
    SetRenderTarget(backView);

    std::string fx = ReadRootFile("System/QRDLX30_11.fxo");
    if (FAILED(D3DX11CreateEffectFromMemory(fx.data(), fx.size(), 0, device, &effect)))
        return;
    D3D11_RASTERIZER_DESC rd{};
    rd.FillMode = D3D11_FILL_SOLID;
    rd.CullMode = D3D11_CULL_BACK;
    device->CreateRasterizerState(&rd, &rasterizer);
    context->RSSetState(rasterizer);

    // The byte offsets 0, 12, 16 and 24 follow the fields of TestVertex: a 12-byte position, a
    // 4-byte colour, 8 bytes of texture coordinates and a 4-byte line length, 28 bytes in all.
    const D3D11_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 16, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"LINELENGTH", 0, DXGI_FORMAT_R32_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    D3DX11_PASS_DESC pass;
    // The layout is checked against the input signature of pass 0 of Render6, so every technique
    // drawn later must take the same vertex shape.
    effect->GetTechniqueByName("Render6")->GetPassByIndex(0)->GetDesc(&pass);
    if (FAILED(device->CreateInputLayout(elements, 4, pass.pIAInputSignature, pass.IAInputSignatureSize, &layout)))
        return;
    context->IASetInputLayout(layout);

    D3D11_BUFFER_DESC bd{};
    // Room for 30000 vertices, which is 840000 bytes; it is dynamic and CPU-writable so that Draw
    // can refill it with Map.
    bd.ByteWidth = 30000 * sizeof(TestVertex);
    bd.Usage = D3D11_USAGE_DYNAMIC;
    bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (FAILED(device->CreateBuffer(&bd, nullptr, &vertexBuffer)))
        return;
    UINT stride = sizeof(TestVertex), offset = 0;
    context->IASetVertexBuffers(0, 1, &vertexBuffer, &stride, &offset);
    ready_ = true;
}

TestDevice::~TestDevice()
{
    // ClearState unbinds everything from the pipeline first, so the releases below give up the
    // last references the context holds; the device is released last.
    if (context)
        context->ClearState();
    for (IUnknown* p : std::initializer_list<IUnknown*>{layout, vertexBuffer, rasterizer, effect, backView, backBuffer,
                                                         swapChain, context, device})
        if (p)
            p->Release();
}

void TestDevice::SetRenderTarget(ID3D11RenderTargetView* view)
{
    // The viewport follows the texture behind the view, so At and Quad take pixel coordinates in
    // whatever target is bound now.
    context->OMSetRenderTargets(1, &view, nullptr);
    ID3D11Resource* resource = nullptr;
    view->GetResource(&resource);
    D3D11_TEXTURE2D_DESC d;
    static_cast<ID3D11Texture2D*>(resource)->GetDesc(&d);
    D3D11_VIEWPORT vp{0, 0, static_cast<float>(d.Width), static_cast<float>(d.Height), 0, 1};
    context->RSSetViewports(1, &vp);
    currentTarget_ = resource;
    resource->Release(); // the view keeps it
}

// Maps pixels to clip space through the current viewport. On 640 x 480, pixel (320, 120) gives x =
// 320/640*2-1 = 0 and y = 1-120/480*2 = 0.5; y is flipped so that row 0 is at the top.
TestVertex TestDevice::At(float px, float py, uint32_t colour, float u, float v, float len) const
{
    D3D11_VIEWPORT vp;
    UINT n = 1;
    context->RSGetViewports(&n, &vp);
    return {px / vp.Width * 2 - 1, 1 - py / vp.Height * 2, 0, colour, u, v, len};
}

void TestDevice::Draw(const char* technique, D3D11_PRIMITIVE_TOPOLOGY topology,
                      const std::vector<TestVertex>& vertices, ID3D11ShaderResourceView* texture)
{
    D3D11_MAPPED_SUBRESOURCE mapped;
    // WRITE_DISCARD replaces the buffer's whole contents, so each call draws only its own
    // vertices. If Map fails, nothing is drawn.
    if (FAILED(context->Map(vertexBuffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)))
        return;
    std::memcpy(mapped.pData, vertices.data(), vertices.size() * sizeof(TestVertex));
    context->Unmap(vertexBuffer, 0);
    context->IASetPrimitiveTopology(topology);
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    effect->GetVariableByName("ShaderMatrix")->AsMatrix()->SetMatrix(identity);
    effect->GetVariableByName("diffuseTexture")->AsShaderResource()->SetResource(texture);
    ID3DX11EffectTechnique* t = effect->GetTechniqueByName(technique);
    D3DX11_TECHNIQUE_DESC desc;
    if (FAILED(t->GetDesc(&desc)))
        return;
    // The whole vertex list is drawn once for each pass of the technique.
    for (UINT p = 0; p < desc.Passes; p++) {
        t->GetPassByIndex(p)->Apply(0, context);
        context->Draw(static_cast<UINT>(vertices.size()), 0);
    }
}

void TestDevice::Quad(const char* technique, float x0, float y0, float x1, float y1, uint32_t colour,
                      ID3D11ShaderResourceView* texture)
{
    // Strip order is bottom-left, top-left, bottom-right, top-right, with v = 0 on the top edge y0
    // and u = 0 on the left edge x0.
    Draw(technique, D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP,
         {At(x0, y1, colour, 0, 1), At(x0, y0, colour, 0, 0), At(x1, y1, colour, 1, 1), At(x1, y0, colour, 1, 0)},
         texture);
}

void TestDevice::Clear(uint32_t abgr)
{
    // The low byte is red: 0xFF0000FF clears to opaque red, {1, 0, 0, 1}.
    float c[4] = {(abgr & 0xFF) / 255.0f, ((abgr >> 8) & 0xFF) / 255.0f, ((abgr >> 16) & 0xFF) / 255.0f,
                  (abgr >> 24) / 255.0f};
    ID3D11RenderTargetView* view = nullptr;
    // OMGetRenderTargets adds a reference to the view, which the Release below gives back.
    context->OMGetRenderTargets(1, &view, nullptr);
    context->ClearRenderTargetView(view, c);
    view->Release();
}

uint32_t TestDevice::Pixel(int x, int y) const
{
    return GpuReadPixel(currentTarget_, x, y);
}

ID3D11ShaderResourceView* TestDevice::MakeTexture(int w, int h, const std::vector<uint32_t>& texels,
                                                  ID3D11RenderTargetView** target)
{
    D3D11_TEXTURE2D_DESC d{};
    d.Width = w;
    d.Height = h;
    d.MipLevels = 1;
    d.ArraySize = 1;
    d.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    d.SampleDesc.Count = 1;
    d.Usage = D3D11_USAGE_DEFAULT;
    // The row pitch is w * 4 bytes. With empty texels the texture is created without initial data.
    // The texture itself is released once the views exist, and the caller owns the returned view
    // and *target.
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE | (target ? D3D11_BIND_RENDER_TARGET : 0);
    D3D11_SUBRESOURCE_DATA init{texels.data(), static_cast<UINT>(w * 4), 0};
    ID3D11Texture2D* tex = nullptr;
    if (FAILED(device->CreateTexture2D(&d, texels.empty() ? nullptr : &init, &tex)))
        return nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    device->CreateShaderResourceView(tex, nullptr, &view);
    if (target)
        device->CreateRenderTargetView(tex, nullptr, target);
    tex->Release();
    return view;
}

ID3D11ShaderResourceView* TestDevice::MakeDynamicTexture(int side, uint32_t fill, ID3D11Texture2D** texture)
{
    D3D11_TEXTURE2D_DESC d{};
    d.Width = d.Height = static_cast<UINT>(side);
    d.MipLevels = d.ArraySize = 1;
    d.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    d.SampleDesc.Count = 1;
    d.Usage = D3D11_USAGE_DYNAMIC;
    d.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    // The texture comes back through texture so the caller can Map and rewrite it; the view is
    // null when creation fails.
    std::vector<uint32_t> texels(static_cast<size_t>(side) * side, fill);
    D3D11_SUBRESOURCE_DATA init{texels.data(), static_cast<UINT>(side * 4), 0};
    ID3D11ShaderResourceView* view = nullptr;
    if (SUCCEEDED(device->CreateTexture2D(&d, &init, texture)))
        device->CreateShaderResourceView(*texture, nullptr, &view);
    return view;
}

std::vector<uint32_t> MixedAlphaTexels(int side)
{
    std::vector<uint32_t> t(static_cast<size_t>(side) * side);
    for (int y = 0; y < side; y++)
        for (int x = 0; x < side; x++) {
            // With side 8, columns 0 and 1 get alpha 0 and columns 2 and 3 get alpha 255. Columns
            // from 4 on get (x*37 + y*11) % 256, so x=4, y=1 gives 159. The low byte is a constant
            // 0x40, the next byte comes from y and the third from x.
            uint32_t a = x < side / 4 ? 0 : x < side / 2 ? 255 : static_cast<uint32_t>((x * 37 + y * 11) % 256);
            t[static_cast<size_t>(y) * side + x] = (a << 24) | ((x * 7) & 0xFF) << 16 | ((y * 9) & 0xFF) << 8 | 0x40;
        }
    return t;
}
