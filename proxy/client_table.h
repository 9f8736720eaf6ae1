// The proxy's table of registered map programs: 20 slots, registration by
// client id, traffic and flight-plan marks. Written by the UDP receive thread
// (register, unregister) and the main thread (marks); every access locks.
#pragma once

#include "simlink/proxy_protocol.h"

#include <cstdint>
#include <netinet/in.h>

struct ClientSlot {
    bool inUse;
    uint32_t index;
    int32_t clientId;
    bool planSent;
    bool trafficWanted;
    sockaddr_in address;  // where the client registered from
    uint32_t generation;  // counts registrations, so a stale mark never lands
    bool ownerGone;       // its address refused our datagrams: that socket is closed
};

constexpr int ClientTableSize = ProxyMaxClients;

// Takes the slot holding clientId from that address and port (a client
// registering again), else one holding clientId whose owner is gone (the same
// map program on a new socket), else the first free one; stores the address
// and clears both marks. A slot whose owner is still heard from is never
// taken from another address or port: such a registration gets a slot of its
// own. Returns the slot index, -1 when full.
int RegisterClient(int32_t clientId, const sockaddr_in& from);
// Frees the slot holding clientId from that address and port; false when none does.
bool UnregisterClient(int32_t clientId, const sockaddr_in& from);
// Whether a slot holds clientId registered from that very address and port.
bool IsRegisteredClient(int32_t clientId, const sockaddr_in& from);
// The slots registered from that address and port: gone when our datagrams
// to it were refused, heard from again when it sends.
void NoteClientGone(const sockaddr_in& address);
void NoteClientHeard(const sockaddr_in& address);
// Whether that slot holds clientId registered from that very address and port.
bool IsSlotOwner(int slot, int32_t clientId, const sockaddr_in& from);
int ClientCount();
// A copy of all 20 slots, for one round of sends.
void CopyClientTable(ClientSlot out[ClientTableSize]);
// Sets the plan mark of a slot copied by CopyClientTable, unless the slot was
// registered again since.
void MarkPlanSent(const ClientSlot& copied);
// False for a slot index outside 0..19; a free slot never wants traffic.
bool SetTrafficWanted(int slot, bool wanted);
bool AnyTrafficWanted();
// Empties the table (tests and a fresh start).
void ResetClientTable();
