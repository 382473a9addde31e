-- Scripts reach the updater's classes by their names.
local U = Host.Orrin.HotUpdate
assert(U.AssetsUpdator.GetFileVer("http://h/resource/12/files.txt") == 12)
assert(U.AssetsUpdator.GetFileVer("http://h/files.txt") == -1)
assert(U.AssetsUpdator.IsReady == false)
assert(U.AssetsUpdator.CacheBuster(638355968000000000) == 354642204)
assert(U.BConfig.Instance:GetConfig("IsOfflineOn") == true)
assert(U.BConfig.Instance:GetConfig("nothing") == false)
assert(U.I18NManager.GetText("no_manager") == "no_manager")
local sync = U.AssetsSync.Instance
sync:SetEncryptSets()
assert(sync:IsEncryptType("luascript/x"))
assert(sync:GetEncryPath("p", false, "configs") == "p.zip")
assert(sync:GetEncryPath("p", true, "configs") == "p")
U.AssetsUpdator.LogFormat("try {0} of {1}", 1, 12)
print("reached")
