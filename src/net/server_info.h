#pragma once
// ServerInfo: the process-wide list of game servers the player can choose from. The start-up updater clears it and
// adds one TCP and one UDP entry per server of the list it downloads; the scripts read copies.

#include <cstdint>
#include <optional>
#include <string>

#include "core/list.h"
#include "core/reflect.h"

namespace Orrin::Script {

class ServerInfo : public Object {
  ORRIN_CLASS(ServerInfo, Object);

 public:
  /// One game server. Copied by value when read.
  struct IpPort {
    ORRIN_VALUE(IpPort);

    /// Host names or addresses, in the order given, and the port of each.
    List<std::string> ipList;
    List<int32_t> portList;
    /// The second address list of a TCP entry; null in UDP entries.
    List<std::string> realIpList = nullptr;
    List<int32_t> realPortList = nullptr;
    int32_t serverid = 0;
    std::string servername;
    bool isnew = false;
    bool isrepaired = false;
    int32_t regionId = 0;
  };

  ServerInfo() = default;

  /// The single list, made on first use.
  PROPERTY static Ref<ServerInfo> GetInstance();

  /// Appends a TCP entry built from the valid "host:port" texts of both lists; invalid ones are logged and left
  /// out, and an entry left with no address is added all the same.
  void AddTcpIpPort(const List<std::string>& ipPortList, const List<std::string>& realIpPortList, int32_t serverid,
                    const std::string& servername, bool isnew, bool isrepaired, int32_t regionID);
  /// Appends a UDP entry, which has no second address list.
  void AddUdpIpPort(const List<std::string>& ipPortList, int32_t serverid, const std::string& servername, bool isnew,
                    bool isrepaired, int32_t regionID);
  /// Empties the UDP list, then the TCP list.
  void Clear();
  /// True when either list holds an entry.
  bool IsValid();
  /// Copies of the lists, in insertion order.
  List<IpPort> GetTcpServerInfo();
  List<IpPort> GetUdpServerInfo();
  /// Splits "host:port" at its one colon. An IPv6 address (more colons), an empty host or a port that is no
  /// 32-bit number is logged as invalid; an absent or empty text is refused silently.
  bool ParseIpPort(const std::optional<std::string>& ipPort, OUT std::string& ip, OUT int32_t& port);

  List<IpPort> tcpServerInfo;
  List<IpPort> udpServerInfo;

 private:
  /// Parses every entry of `texts` into the two lists.
  HOST_ONLY void ParseAll(const List<std::string>& texts, List<std::string>& ips, List<int32_t>& ports);
};

}  // namespace Orrin::Script
