// The D3DX11 texture loaders: PNG, JPEG and BMP images (FreeImage) become
// RGBA8 textures at their own size with one mip level. Safe from any thread.
#pragma once

#include "platform/gpu/d3d11.h"

#define D3DX11_DEFAULT (static_cast<UINT>(-1))

// Load options: only Width and Height are taken, as the largest picture the
// load accepts; a larger one fails from its header, before it is decoded
// (the D3DX loader would scale it to that size instead). D3DX11_DEFAULT,
// or no options at all: the texture limit. Picture files may come from
// anyone's server: a tile of 8192 x 8192 pixels is 216 kilobytes as a PNG
// and 256 megabytes as a texture.
struct D3DX11_IMAGE_LOAD_INFO {
    UINT Width = D3DX11_DEFAULT;
    UINT Height = D3DX11_DEFAULT;
};
struct ID3DX11ThreadPump;

// Largest image file or buffer the loaders take, in bytes.
#define TVL_MAX_IMAGE_BYTES (256u * 1024u * 1024u)

// Largest side of a map tile picture we take (tiles of the services and
// stores, radar tiles, local map tiles): the largest tile any map type is
// laid out with (the static maps' 1024), so a tile texture holds at most
// 4 MB whatever a server sends.
#define TVL_MAX_TILE_SIDE 1024u

// Platform-layer checks, not D3DX calls: whether the image in data (or in
// the file) is a PNG, JPEG or BMP whose header gives a size within maxSide
// on each side (at most D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION, the texture
// limit). Only the header is read: a file of a megabyte may unpack to
// gigabytes, so anything larger is refused before it is decoded. Any thread.
bool ImageFitsTextureLimit(const uint8_t* data, size_t size, unsigned maxSide = D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION);
bool ImageFileFitsTextureLimit(const char* path, unsigned maxSide = D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION);

HRESULT D3DX11CreateTextureFromFileA(ID3D11Device* device, LPCSTR path, D3DX11_IMAGE_LOAD_INFO* loadInfo,
                                     ID3DX11ThreadPump* pump, ID3D11Resource** texture, HRESULT* result);
HRESULT D3DX11CreateTextureFromMemory(ID3D11Device* device, LPCVOID data, SIZE_T size,
                                      D3DX11_IMAGE_LOAD_INFO* loadInfo, ID3DX11ThreadPump* pump,
                                      ID3D11Resource** texture, HRESULT* result);
