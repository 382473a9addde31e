-- The heroes' data table: who each hero is, their level and their colour in the arena. It is the game's data set
-- (the bundle "gamescp"), which the packing writes from the sample's readable table source.
local heroes = {}

local HEROES_FILE = 0 -- the data set's file id of heroes.bin
local RECORDS = 2 -- the area of an exported file that holds its records; 1 holds its indexes

--- Opens the data set and calls `ready(byId)` with every hero of the table by id, as
--- {id, name, title, foe, level, colour = {r, g, b}}.
function heroes.Load(ready)
  local tables = Host.Engine.SceneObject("tables")
  tables:KeepAlive()
  tables:AddComponent(Host.Orrin.Script.GameSchemeMgr):Init(function()
    local exported = {}
    assert(ExportGameSchemeToLua(HEROES_FILE, exported), "the heroes' table does not export")
    local byId = {}
    -- Every number of a table arrives as a float: ids and levels are made integers again.
    for _, record in ipairs(exported[HEROES_FILE][RECORDS]) do
      local id, c = math.tointeger(record.id), record.colour
      byId[id] = {id = id, name = record.name, title = record.title, foe = record.foe ~= 0,
                  level = math.tointeger(record.level), colour = {c[0], c[1], c[2]}}
    end
    ready(byId)
  end)
end

return heroes
