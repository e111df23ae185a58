#“Œ•û’e–‹•—[Single]
#Title[Spiral Rain]
#ScriptVersion[2]

script_enemy_main {
}
