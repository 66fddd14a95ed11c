// Windows Sockets 1.1 over POSIX sockets, joined to the message loop.
//
// Sockets are handles of their own, never reused within a process, so a
// notification still queued for a closed socket can never be mistaken for one
// of a newer socket that got the same descriptor; closing a socket also drops
// its queued notifications.
//
// Asynchronous mode (WSAAsyncSelect) follows Winsock's rules:
// - the socket becomes non-blocking; notifications are posted to the window
//   as `msg` with wParam the socket and lParam the event in the low word and
//   an error code in the high word;
// - FD_CONNECT when a connect started in that mode ends (with its error),
//   followed by FD_WRITE when it succeeded;
// - FD_WRITE once when a connected socket is selected, and again only after a
//   send failed with WSAEWOULDBLOCK and the socket became writable;
// - FD_READ once when data arrive, and again after each Recv while data
//   remain;
// - FD_CLOSE once, when the peer has closed (after the data before the close
//   were read) or reset the connection.
// Recv on an asynchronous socket takes what is waiting in pieces of up to
// 32 KB and serves its calls from them, so a run of small reads costs one
// system call per piece; a read still gets every byte it asks for that has
// arrived, IoctlSocket counts the bytes held, and they are told as FD_READ
// before any close.
//
// Blocking calls (Connect and Recv/Send on a socket not in asynchronous mode,
// GetHostByName) keep dispatching the thread's messages while they wait, as
// Winsock 1.1's blocking hook did; WSACancelBlockingCall ends the innermost
// one with WSAEINTR. AsyncGetHostByName resolves without blocking at all.
//
// The Winsock function names are written in the platform's own case
// (Connect, Recv, Htons ...): the C library defines several of the originals
// as macros.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/loop.h"

namespace velto::platform::net {

using SOCKET = std::int32_t;
inline constexpr SOCKET INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

inline constexpr int kAfInet = 2;
inline constexpr int kSockStream = 1;
inline constexpr int kIpprotoTcp = 6;
inline constexpr int kSolSocket = 0xFFFF;
inline constexpr int kSoLinger = 0x0080;
inline constexpr int kSoError = 0x1007;
inline constexpr int kSdReceive = 0;
inline constexpr int kSdSend = 1;
inline constexpr int kSdBoth = 2;
inline constexpr std::uint32_t kInaddrNone = 0xFFFFFFFFu;
// IoctlSocket command: the number of bytes waiting to be read.
inline constexpr long kFionread = 0x4004667F;

// Notification events.
inline constexpr std::int32_t FD_READ = 1;
inline constexpr std::int32_t FD_WRITE = 2;
inline constexpr std::int32_t FD_OOB = 4;
inline constexpr std::int32_t FD_ACCEPT = 8;
inline constexpr std::int32_t FD_CONNECT = 16;
inline constexpr std::int32_t FD_CLOSE = 32;

// Error numbers (WSAGetLastError, and the high word of a notification).
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAENOPROTOOPT = 10042;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSAVERNOTSUPPORTED = 10092;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_DATA = 11004;

struct WSAData {
  std::uint16_t wVersion = 0;
  std::uint16_t wHighVersion = 0;
  std::string szDescription;   // at most 256 characters
  std::string szSystemStatus;
  std::uint16_t iMaxSockets = 0;
};

// An IPv4 socket address; port and address in network byte order.
struct SockAddrIn {
  std::int16_t sin_family = kAfInet;
  std::uint16_t sin_port = 0;
  std::uint32_t sin_addr = 0;
};

struct Linger {
  std::uint16_t l_onoff = 0;
  std::uint16_t l_linger = 0;  // seconds
};

struct HostEnt {
  std::string h_name;
  std::vector<std::uint32_t> h_addr_list;  // IPv4 addresses, network byte order
};

// ---- Start and end -----------------------------------------------------------

// 0 on success (nested calls count); WSAVERNOTSUPPORTED below version 1.1.
int WSAStartup(std::uint16_t version_requested, WSAData& data);
// Undoes one WSAStartup; the last one closes every socket and cancels every
// pending lookup. SOCKET_ERROR (WSANOTINITIALISED) when not started.
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);
// True while a blocking call of this thread waits.
bool WSAIsBlocking();
// Ends the innermost waiting blocking call with WSAEINTR.
int WSACancelBlockingCall();

// ---- Sockets -------------------------------------------------------------------

SOCKET Socket(int af, int type, int protocol);
int Connect(SOCKET s, const SockAddrIn& address);
// Returns the number of bytes sent, or SOCKET_ERROR.
int Send(SOCKET s, const char* buffer, int length, int flags = 0);
// Returns the number of bytes read, 0 when the peer has closed, or SOCKET_ERROR.
int Recv(SOCKET s, char* buffer, int length, int flags = 0);
int Shutdown(SOCKET s, int how);
int CloseSocket(SOCKET s);
// SO_LINGER takes and gives a Linger; SO_ERROR gives an int (getsockopt only).
int SetSockOpt(SOCKET s, int level, int option, const void* value, int length);
int GetSockOpt(SOCKET s, int level, int option, void* value, int* length);
// kFionread only: `arg` receives the number of bytes a Recv could take now.
int IoctlSocket(SOCKET s, long command, std::uint32_t* arg);
// Asynchronous mode; `events` 0 turns notifications off (the socket stays
// non-blocking).
int WSAAsyncSelect(SOCKET s, Hwnd hwnd, std::uint32_t msg, std::int32_t events);
// The descriptor behind a socket (tests), -1 for none.
int NativeDescriptor(SOCKET s);

// ---- Names and numbers -------------------------------------------------------------

// A dotted IPv4 address ("a.b.c.d", also the shorter classic forms) in
// network byte order; kInaddrNone when the text is not one.
std::uint32_t InetAddr(std::string_view text);
std::string InetNtoa(std::uint32_t address);
std::uint16_t Htons(std::uint16_t value);
std::uint16_t Ntohs(std::uint16_t value);
// Blocking lookup of IPv4 addresses; nullptr (WSAHOST_NOT_FOUND) when there
// is none. The result stays valid until the next call on this thread.
const HostEnt* GetHostByName(std::string_view name);

// Looks up `name` without blocking: `done` runs later on the loop thread with
// 0 and the addresses, or an error number and none. Returns a request handle
// (above 0), or 0 when the layer is not started.
using HostCallback = std::function<void(int error, std::vector<std::uint32_t> addresses)>;
std::int32_t AsyncGetHostByName(std::string name, HostCallback done);
// Forgets a pending lookup: its callback never runs. 0 when it was pending.
int WSACancelAsyncRequest(std::int32_t handle);

// Replaces the name lookup that lookups run on their helper thread (tests:
// slow or failing names). An empty function restores the system's.
using NameLookup = std::function<std::vector<std::uint32_t>(const std::string& name)>;
void SetNameLookupForTest(NameLookup lookup);

// Closes every socket, forgets lookups and the start count (tests).
void ResetNetForTest();

}  // namespace velto::platform::net
