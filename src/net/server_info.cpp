/*
 * Keeps one shared record of server entries, split into a TCP and a UDP list. An add call turns
 * its "host:port" texts into matching host and port lists, copies the other arguments beside them
 * and appends the finished entry. Texts that do not parse drop out on the way, so one bad address
 * does not cost the whole entry. Readers receive new lists, and clearing or adding to those leaves
 * the stored ones as they were.
 */
#include "net/server_info.h"

#include "core/format.h"
#include "core/log.h"
#include "core/number.h"
#include "core/text.h"

namespace Orrin::Script {

Ref<ServerInfo> ServerInfo::GetInstance() {
  HOOK_STATIC(GetInstance);
  // A static local is initialised once, even when several threads make the first call together, so
  // all callers share this object.
  static const Ref<ServerInfo> instance = New<ServerInfo>();
  return instance;
}

void ServerInfo::ParseAll(const List<std::string>& texts, List<std::string>& ips, List<int32_t>& ports) {
  // A null list counts as no addresses and leaves both outputs untouched.
  if (texts.IsNull()) return;
  for (const std::string& text : texts) {
    std::string ip;
    int32_t port = 0;
    // Host and port are added together or not at all, which keeps index i of both lists on the
    // same address. From "host1:80", "bad" and "host2:81" come the hosts host1, host2 and the
    // ports 80, 81.
    if (ParseIpPort(text, ip, port)) {
      ips.Add(ip);
      ports.Add(port);
    }
  }
}

void ServerInfo::AddTcpIpPort(const List<std::string>& ipPortList, const List<std::string>& realIpPortList,
                              int32_t serverid, const std::string& servername, bool isnew, bool isrepaired,
                              int32_t regionID) {
  HOOK(AddTcpIpPort, ipPortList, realIpPortList, serverid, servername, isnew, isrepaired, regionID);
  IpPort entry;
  // These two fields start as null in a new entry, so a TCP entry needs real lists before ParseAll
  // can add to them. They stay empty, not null, when no second address is valid.
  entry.realIpList = List<std::string>();
  entry.realPortList = List<int32_t>();
  ParseAll(ipPortList, entry.ipList, entry.portList);
  ParseAll(realIpPortList, entry.realIpList, entry.realPortList);
  entry.serverid = serverid;
  entry.servername = servername;
  entry.isnew = isnew;
  entry.isrepaired = isrepaired;
  entry.regionId = regionID;
  // No look-up by serverid comes first: adding the same server twice gives two entries until
  // Clear.
  tcpServerInfo.Add(std::move(entry));
}

void ServerInfo::AddUdpIpPort(const List<std::string>& ipPortList, int32_t serverid, const std::string& servername,
                              bool isnew, bool isrepaired, int32_t regionID) {
  HOOK(AddUdpIpPort, ipPortList, serverid, servername, isnew, isrepaired, regionID);
  IpPort entry;
  ParseAll(ipPortList, entry.ipList, entry.portList);
  entry.serverid = serverid;
  entry.servername = servername;
  entry.isnew = isnew;
  entry.isrepaired = isrepaired;
  entry.regionId = regionID;
  udpServerInfo.Add(std::move(entry));
}

void ServerInfo::Clear() {
  HOOK(Clear);
  udpServerInfo.Clear();
  tcpServerInfo.Clear();
}

bool ServerInfo::IsValid() {
  HOOK(IsValid);
  return udpServerInfo.Count() > 0 || tcpServerInfo.Count() > 0;
}

List<ServerInfo::IpPort> ServerInfo::GetTcpServerInfo() {
  HOOK(GetTcpServerInfo);
  List<IpPort> copy;
  for (const IpPort& entry : tcpServerInfo) copy.Add(entry);
  return copy;
}

List<ServerInfo::IpPort> ServerInfo::GetUdpServerInfo() {
  HOOK(GetUdpServerInfo);
  List<IpPort> copy;
  for (const IpPort& entry : udpServerInfo) copy.Add(entry);
  return copy;
}

bool ServerInfo::ParseIpPort(const std::optional<std::string>& ipPort, std::string& ip, int32_t& port) {
  HOOK(ParseIpPort, ipPort, ip, port);
  // Both outputs are reset before any check, so a refused text leaves an empty host and port 0
  // instead of the caller's earlier values.
  ip.clear();
  port = 0;
  if (!ipPort || ipPort->empty()) return false;
  std::vector<std::string> parts = Split(*ipPort, ":");
  // Exactly two parts means exactly one colon: "host1:8080" gives host1 and 8080, while "host1"
  // gives one part and "a:b:1" three, and both are refused.
  if (parts.size() == 2) {
    std::optional<int32_t> number = TryParse<int32_t>(parts[1]);
    if (number && !parts[0].empty()) {
      ip = parts[0];
      port = *number;
      return true;
    }
  }
  LogInfo(Format("Invalid server address: {0}", *ipPort));
  return false;
}

}  // namespace Orrin::Script
