/*
 * Checks how address strings of the form host:port are sorted into parallel host and port lists,
 * one record per Add call, and how those records are handed back. Bad entries are expected to be
 * logged and skipped without losing the rest of their record.
 */
#include <gtest/gtest.h>

#include "net/server_info.h"

namespace Orrin::Script {
namespace {

// Resumes one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Copies into a standard vector, so that one comparison covers length, order and values.
template <class T>
std::vector<T> Items(const List<T>& list) {
  std::vector<T> items;
  for (const T& item : list) items.push_back(item);
  return items;
}

TEST(ServerInfo, KeepsOnlyHostAndPortEntries) {
  ServerInfo info;
  testing::internal::CaptureStderr();
  // Logged as invalid: ":80" has no host, "a:b" no number, "::1:80" too many colons and "c" no
  // port. Spaces around a number are accepted, and so is -1, as ports are not checked for range.
  info.AddTcpIpPort({"a:80", ":80", "a:b", "::1:80", "", "b: 8080 "}, {"c:-1", "c"}, 7, "Seven", true, false, 3);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Occurrences(log, "Invalid server address"), 4u);  // the empty entry is refused silently
  EXPECT_NE(log.find("Invalid server address: ::1:80"), std::string::npos);

  List<ServerInfo::IpPort> tcp = info.GetTcpServerInfo();
  ASSERT_EQ(tcp.Count(), 1);
  const ServerInfo::IpPort& entry = tcp[0];
  // Host and port share an index: a goes with 80, b with 8080.
  EXPECT_EQ(Items(entry.ipList), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Items(entry.portList), (std::vector<int32_t>{80, 8080}));
  EXPECT_EQ(Items(entry.realIpList), (std::vector<std::string>{"c"}));
  EXPECT_EQ(Items(entry.realPortList), (std::vector<int32_t>{-1}));
  EXPECT_EQ(entry.serverid, 7);
  EXPECT_EQ(entry.servername, "Seven");
  EXPECT_TRUE(entry.isnew);
  EXPECT_FALSE(entry.isrepaired);
  EXPECT_EQ(entry.regionId, 3);
}

TEST(ServerInfo, ListsAreCopiedAndKeepTheirOrder) {
  ServerInfo info;
  EXPECT_FALSE(info.IsValid());
  testing::internal::CaptureStderr();
  info.AddUdpIpPort({"nothing valid"}, 1, "One", false, true, 0);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(info.IsValid());  // a record with no address still counts
  List<ServerInfo::IpPort> udp = info.GetUdpServerInfo();
  ASSERT_EQ(udp.Count(), 1);
  // The UDP call takes no real addresses, so these lists stay null instead of empty.
  EXPECT_TRUE(udp[0].realIpList.IsNull());
  EXPECT_TRUE(udp[0].realPortList.IsNull());
  EXPECT_EQ(udp[0].ipList.Count(), 0);

  info.AddTcpIpPort({"x:1"}, {}, 1, "first", false, false, 0);
  info.AddTcpIpPort({"y:2"}, {}, 2, "second", false, false, 0);
  List<ServerInfo::IpPort> tcp = info.GetTcpServerInfo();
  // Emptying the returned list must leave the stored records alone, so the next call still yields
  // both.
  tcp.Clear();
  tcp = info.GetTcpServerInfo();
  ASSERT_EQ(tcp.Count(), 2);
  EXPECT_EQ(tcp[0].servername, "first");
  EXPECT_EQ(tcp[1].servername, "second");

  info.Clear();
  EXPECT_FALSE(info.IsValid());
  EXPECT_EQ(ServerInfo::GetInstance(), ServerInfo::GetInstance());
}

}  // namespace
}  // namespace Orrin::Script
