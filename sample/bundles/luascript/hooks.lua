-- Host behaviour the sample corrects from its scripts.
--
-- A link text paints its links in plain blue, which all but vanishes on the lobby's dark panels. The hook below
-- takes over the rewriting of the links and paints them a light sky blue instead, which keeps the look of a link
-- (the underline stays the host's blue) and can be read. It must keep what the host's
-- rewrite records for every link, by which a tap finds it: its target and the range of vertices its letters take
-- in the laid-out text (four per visible character; blanks and markup take none, and the sample's link texts hold
-- no inline sprite).
local UI = Host.Orrin.UI

local hooks = {}

local LINK = "<a href=([^>%s]+)>(.-)</a>"
local LINK_COLOUR = "#8fd3ff"
local CORNERS = 4 -- vertices of one visible character

--- The characters of `text` that the layout draws: everything but markup and blanks.
local function visible(text)
  local bare = string.gsub(string.gsub(text, "<[^>]*>", ""), "%s", "")
  return utf8.len(bare) or #bare
end

function hooks.Install()
  Host.SetHook("Orrin.UI.LinkImageTextEx", "GetOutputText", function(self, text)
    local links = self.m_HrefInfos
    links:Clear()
    local built, from, vertex = {}, 1, 0
    while true do
      local first, last, target, words = string.find(text, LINK, from)
      if not first then break end
      local before = string.sub(text, from, first - 1)
      built[#built + 1] = before .. "<color=" .. LINK_COLOUR .. ">" .. words .. "</color>"
      local info = UI.HrefInfo()
      info.name = target
      info.startIndex = vertex + CORNERS * visible(before)
      info.endIndex = info.startIndex + CORNERS * visible(words) - 1
      links:Add(info)
      vertex = info.endIndex + 1
      from = last + 1
    end
    built[#built + 1] = string.sub(text, from)
    return table.concat(built)
  end)
end

return hooks
