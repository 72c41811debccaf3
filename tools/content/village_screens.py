"""The village's screens, its dog and the care view, as JSON text (comments allowed).

make_village.py reads these and adds the minimap, the companion buttons, the cut-scene dialogue
box and the skip button before it writes content/scenes/GamePlay.json.
"""

DOG = r'''
{"id": "dog", "name": "Dog", "position": [0, 0, 0], "components": [
  {"type": "CharacterController", "center": [0, 0.6, 0], "radius": 0.4, "height": 1.2, "slopeLimit": 45, "stepOffset": 0.3},
  {"type": "CharacterMotorC"},
  {"type": "PlayerInputControllerC"},
  {"type": "StatusC", "characterName": "Dog", "level": 1, "atk": 8, "def": 3, "maxHealth": 75, "health": 75,
   "maxMana": 50, "mana": 50, "exp": 0, "maxExp": 50},
  {"type": "AttackTriggerC", "Maincam": "@maincam", "OtherCam": "@othercam", "useMecanim": true,
   "attackPoint": "@atkpoint", "attackPrefab": "dog_bite", "whileAttack": 1,
   "attackCombo": ["attack1", "attack2", "attack3"], "hurt": "hurt", "HowlingAnimation": "howl",
   "skill": [
     {"skillName": "Fire Ball", "skillPrefab": "fire_ball", "AttackPoint": "@atkpoint", "skillAnimation": "attack3",
      "manaCost": 10, "castTime": 0.5, "skillDelay": 0.3, "castEffect": "skill_glow",
      "description": "A ball of fire that burns through every enemy in its way."},
     {"skillName": "Energy Ball", "skillPrefab": "energy_ball", "AttackPoint": "@atkpoint", "skillAnimation": "howl",
      "manaCost": 20, "castTime": 0.6, "skillDelay": 0.4, "castEffect": "skill_glow",
      "description": "A heavy ball of energy."},
     {"skillName": "Snap", "skillPrefab": "dog_bite", "AttackPoint": "@atkpoint", "skillAnimation": "attack2",
      "manaCost": 5, "castTime": 0.2, "skillDelay": 0.2}
   ]},
  {"type": "HitOnpoint", "WatchVideoMsg": "@strikeoffer", "AttackLeftText": "@strikeleft",
   "SpecialAttackPrefab": "super_strike", "attackBtn": "@strikeconfirm", "CastEffect": "@strikeglow",
   "rewardedAdUnit": "5e1f0a9c3b2d4e6f"},
  {"type": "Animator", "controller": "dog"},
  {"type": "PlayerMecanimAnimationC"},
  {"type": "GamePlay", "EatBtn": "@eatbtn", "DrinkBtn": "@drinkbtn", "Master": "@master"},
  {"type": "MeshRenderer", "model": "dog", "materials": ["dog_coat"]}
], "children": [
  {"id": "atkpoint", "name": "AttackPoint", "position": [0, 0.6, 1]},
  {"id": "strikeglow", "name": "StrikeGlow", "active": false, "position": [0, 0.6, 0], "scale": [2, 2, 2],
   "components": [{"type": "MeshRenderer", "shape": "sphere", "color": "#fff0a060", "castShadows": false}]},
  {"id": "master", "name": "Master", "position": [0, 0, -2]},
  {"id": "arrow", "name": "Arrow", "position": [0, 2, 0]},
  {"id": "bonemouth", "name": "BoneInMouth", "active": false, "position": [0, 0.5, 0.8]}
]}
'''

HUD = r'''
{"id": "hud", "name": "HUD", "components": [{"type": "Canvas"}], "children": [
  {"id": "map", "name": "mapPnl", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1],
     "pivot": [1, 1], "size": [260, 260]}, {"type": "Image", "color": "#20303080"}]},
  {"id": "score", "name": "CurrentScore", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
     "pivot": [0, 1], "position": [20, -20], "size": [300, 50]}, {"type": "Text", "text": "0", "fontSize": 32}]},
  {"id": "target", "name": "TargetPnl", "components": [{"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
     "pivot": [0.5, 1], "position": [0, -20], "size": [420, 90]}, {"type": "Image", "color": "#00000080"}],
   "children": [
    {"id": "targetlabel", "name": "TargetName", "components": [{"type": "UiRect", "position": [0, 20], "size": [400, 40]},
      {"type": "Text", "fontSize": 26, "alignment": "MiddleCenter"}]},
    {"id": "targettext", "name": "TargetText", "components": [{"type": "UiRect", "position": [0, -20], "size": [400, 40]},
      {"type": "Text", "fontSize": 26, "alignment": "MiddleCenter"}]}
  ]},
  {"id": "btns", "name": "GameBtns", "components": [{"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 0],
     "pivot": [0.5, 0], "size": [0, 200]}], "children": [
    {"id": "eatbtn", "name": "EatBtn", "active": false, "components": [{"type": "UiRect", "position": [500, 100], "size": [140, 140]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "EatAnAnimal"}]}],
     "children": [{"name": "Ring", "components": [{"type": "UiRect", "size": [150, 150]}, {"type": "Image", "fillMethod": "Radial360"}]}]},
    {"id": "drinkbtn", "name": "DrinkBtn", "active": false, "components": [{"type": "UiRect", "position": [680, 100], "size": [140, 140]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "DrinkWater"}]}],
     "children": [{"name": "Ring", "components": [{"type": "UiRect", "size": [150, 150]}, {"type": "Image", "fillMethod": "Radial360"}]}]},
    {"name": "AttackBtn", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0],
       "position": [-160, 110], "size": [170, 170]}, {"type": "TouchButton", "buttonName": "Fire1", "color": [1, 0.8, 0.6, 0.7]}]},
    {"id": "firebtn", "name": "FireBallAttackBtn", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0],
       "position": [-360, 80], "size": [120, 120]}, {"type": "Image", "imageType": "Filled", "fillMethod": "Radial360", "color": "#ff7030"},
      {"type": "Button", "onClick": [{"target": "@dog:AttackTriggerC", "op": "MagicAttack", "arg": 0}]}],
     "children": [
      {"name": "Info", "active": false, "components": [{"type": "UiRect", "position": [0, 110], "size": [360, 50]},
        {"type": "Text", "fontSize": 26, "alignment": "MiddleCenter"}]},
      {"id": "fireleft", "name": "Left", "components": [{"type": "UiRect", "position": [40, -40], "size": [50, 40]},
        {"type": "Text", "text": "2", "fontSize": 28, "alignment": "MiddleCenter"}]}]},
    {"id": "energybtn", "name": "EnergyBallAttackBtn", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0],
       "position": [-160, 300], "size": [120, 120]}, {"type": "Image", "imageType": "Filled", "fillMethod": "Radial360", "color": "#60a0ff"},
      {"type": "Button", "onClick": [{"target": "@dog:AttackTriggerC", "op": "MagicAttack", "arg": 1}]}],
     "children": [
      {"name": "Info", "active": false, "components": [{"type": "UiRect", "position": [0, 110], "size": [360, 50]},
        {"type": "Text", "fontSize": 26, "alignment": "MiddleCenter"}]},
      {"id": "energyleft", "name": "Left", "components": [{"type": "UiRect", "position": [40, -40], "size": [50, 40]},
        {"type": "Text", "text": "2", "fontSize": 28, "alignment": "MiddleCenter"}]}]},
    {"id": "howlbtn", "name": "HowlButton", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0],
       "position": [-360, 260], "size": [110, 110]}, {"type": "Image", "imageType": "Filled", "fillMethod": "Radial360", "color": "#c0c0ff"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "Howl"}]}]},
    {"id": "strikebtn", "name": "SuperAttackBtn", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0],
       "position": [-520, 110], "size": [120, 120]}, {"type": "Image", "color": "#ffd040"},
      {"type": "Button", "onClick": [{"target": "@dog:HitOnpoint", "op": "GetTargets"}]}],
     "children": [
      {"id": "strikeleft", "name": "Left", "components": [{"type": "UiRect", "position": [40, -40], "size": [50, 40]},
        {"type": "Text", "text": "1", "fontSize": 28, "alignment": "MiddleCenter"}]}]}
  ]},
  {"id": "strikeconfirm", "name": "StrikeConfirmBtn", "active": false, "components": [{"type": "UiRect", "anchorMin": [0.5, 0],
     "anchorMax": [0.5, 0], "position": [-140, 120], "size": [240, 90]}, {"type": "Image", "color": "#d04020"},
    {"type": "Button", "onClick": [{"target": "@dog:HitOnpoint", "op": "BeginSuperAttack"}]}],
   "children": [
    {"name": "Label", "components": [{"type": "UiRect", "size": [240, 90]},
      {"type": "Text", "text": "Strike!", "fontSize": 36, "alignment": "MiddleCenter"}]},
    {"name": "CancelBtn", "components": [{"type": "UiRect", "position": [280, 0], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@dog:HitOnpoint", "op": "CancelAttack"}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [240, 90]},
      {"type": "Text", "text": "Cancel", "fontSize": 36, "alignment": "MiddleCenter"}]}]}
   ]},
  {"id": "atkoffer", "name": "AtkWatchVideoPnl", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#102040e0"}], "children": [
    {"name": "Title", "components": [{"type": "UiRect", "position": [0, 150], "size": [800, 80]},
      {"type": "Text", "text": "Watch a video for 3 more attacks?", "fontSize": 40, "alignment": "MiddleCenter"}]},
    {"name": "WatchBtn", "components": [{"type": "UiRect", "position": [-150, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "WatchVideoForReviveAndReward", "arg": 3}]}]},
    {"name": "CloseBtn", "components": [{"type": "UiRect", "position": [150, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@dog:AttackTriggerC", "op": "closeVideoOffer"}]}]}
  ]},
  {"id": "strikeoffer", "name": "WatchVideoMsg", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#402010e0"}], "children": [
    {"name": "Title", "components": [{"type": "UiRect", "position": [0, 150], "size": [800, 80]},
      {"type": "Text", "text": "Watch a video for another super attack?", "fontSize": 40, "alignment": "MiddleCenter"}]},
    {"name": "WatchBtn", "components": [{"type": "UiRect", "position": [-150, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@dog:HitOnpoint", "op": "watchVideo"}]}]},
    {"name": "CloseBtn", "components": [{"type": "UiRect", "position": [150, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@dog:HitOnpoint", "op": "closeVideoOffer"}]}]}
  ]},
  {"id": "pause", "name": "PauseBtn", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
     "pivot": [0, 1], "position": [20, -90], "size": [90, 90]}, {"type": "Image"},
    {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "Pause"}]}]},
  {"id": "pausepnl", "name": "PausePanel", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#202020e0"}], "children": [
    {"name": "Title", "components": [{"type": "UiRect", "position": [0, 150], "size": [800, 80]},
      {"type": "Text", "text": "Paused", "fontSize": 48, "alignment": "MiddleCenter"}]},
    {"id": "resumebtn", "name": "ResumeBtn", "components": [{"type": "UiRect", "position": [-150, -170], "size": [240, 90]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "Resume"}]}]},
    {"name": "HomeBtn", "components": [{"type": "UiRect", "position": [150, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "GotoHome"}]}]}
  ]},
  {"id": "carebtn", "name": "CareBtn", "components": [{"type": "UiRect", "anchorMin": [1, 0.5], "anchorMax": [1, 0.5],
     "pivot": [1, 0.5], "position": [-20, 0], "size": [200, 90]}, {"type": "Image", "color": "#c89050"},
    {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "OpenCloseCare", "arg": true}]}],
   "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [200, 90]},
    {"type": "Text", "text": "Kid", "fontSize": 36, "alignment": "MiddleCenter"}]}]},
  {"id": "questbtn", "name": "QuestBtn", "components": [{"type": "UiRect", "size": [200, 60]}, {"type": "Button"}]},

  {"id": "brief", "name": "InstructionPanel", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#102030e0"}], "children": [
    {"id": "brieftext", "name": "Objective", "components": [{"type": "UiRect", "position": [0, 60], "size": [820, 260]},
      {"type": "Text", "text": "Roam the yard as you like.", "fontSize": 34, "alignment": "MiddleCenter"}]},
    {"name": "OkBtn", "components": [{"type": "UiRect", "position": [0, -170], "size": [240, 90]}, {"type": "Image", "color": "#3a8a3a"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "StartGame"}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [240, 90]},
      {"type": "Text", "text": "OK", "fontSize": 36, "alignment": "MiddleCenter"}]}]}
  ]},
  {"id": "hint", "name": "GetYourReward", "active": false, "components": [{"type": "UiRect", "position": [0, 300], "size": [600, 80]},
     {"type": "Text", "text": "Get your reward!", "fontSize": 36, "alignment": "MiddleCenter"}]},

  {"id": "success", "name": "SuccessPanel", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#104010e0"}], "children": [
    {"name": "Title", "components": [{"type": "UiRect", "position": [0, 150], "size": [800, 80]},
      {"type": "Text", "text": "Quest complete!", "fontSize": 48, "alignment": "MiddleCenter"}]},
    {"id": "successscore", "name": "Score", "components": [{"type": "UiRect", "size": [600, 80]},
      {"type": "Text", "fontSize": 40, "alignment": "MiddleCenter"}]},
    {"id": "nextbtn", "name": "NextBtn", "components": [{"type": "UiRect", "position": [0, -170], "size": [240, 90]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "NextQuest"}]}]},
    {"name": "HomeBtn", "components": [{"type": "UiRect", "position": [-300, -170], "size": [240, 90]},
      {"type": "Image"}, {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "GotoHome"}]}]},
    {"id": "dblbtn", "name": "DblRwrd", "components": [{"type": "UiRect", "position": [300, -170], "size": [240, 90]},
      {"type": "Image", "color": "#d0a020"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "WatchVideoForReviveAndReward", "arg": 2}]}]}
  ]},
  {"id": "end", "name": "QuestEndPanel", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#403010e0"}], "children": [
    {"name": "Title", "components": [{"type": "UiRect", "size": [800, 80]},
      {"type": "Text", "text": "Every quest of the yard is done!", "fontSize": 44, "alignment": "MiddleCenter"}]},
    {"name": "EndBtn", "components": [{"type": "UiRect", "position": [0, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "QuestEndNext"}]}]}
  ]},
  {"id": "revive", "name": "RevivePanel", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#401010e0"}], "children": [
    {"name": "Title", "components": [{"type": "UiRect", "position": [0, 150], "size": [800, 80]},
      {"type": "Text", "text": "Revive?", "fontSize": 48, "alignment": "MiddleCenter"}]},
    {"name": "PayBtn", "components": [{"type": "UiRect", "position": [-300, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "RevivePlayer", "arg": true}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [240, 90]},
      {"type": "Text", "text": "1000 coins", "fontSize": 32, "alignment": "MiddleCenter"}]}]},
    {"name": "VideoBtn", "components": [{"type": "UiRect", "position": [300, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "WatchVideoForReviveAndReward", "arg": 1}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [240, 90]},
      {"type": "Text", "text": "Watch a video", "fontSize": 32, "alignment": "MiddleCenter"}]}]},
    {"name": "NoThanksBtn", "components": [{"type": "UiRect", "position": [0, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "QuestFail", "arg": false}]}]}
  ]},
  {"id": "failure", "name": "FailurePanel", "active": false, "components": [{"type": "UiRect", "size": [900, 500]},
     {"type": "Image", "color": "#301010e0"}], "children": [
    {"name": "Title", "components": [{"type": "UiRect", "position": [0, 150], "size": [800, 80]},
      {"type": "Text", "text": "Quest failed", "fontSize": 48, "alignment": "MiddleCenter"}]},
    {"id": "failscore", "name": "Score", "components": [{"type": "UiRect", "size": [600, 80]},
      {"type": "Text", "fontSize": 40, "alignment": "MiddleCenter"}]},
    {"name": "RetryBtn", "components": [{"type": "UiRect", "position": [0, -170], "size": [240, 90]}, {"type": "Image"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "RetryQuest"}]}]}
  ]}
]}
'''

CARE_WORLD = r'''
{"id": "caresys", "name": "CareSystem", "active": false, "position": [300, 0, 0], "components": [
  {"type": "KidCareSystem", "MainCanvas": "@caremain", "Kid": "@kid", "eatEffect": "@eateffect",
   "washEffect": "@washeffect", "joyEffect": "@joyeffect", "FoodDropEffect": "@fooddrop",
   "BoneBeingEaten": "@boneeaten", "ToyBeingPlayedWith": "@toyplayed", "ToyDropEffect": "@toydrop",
   "GuidePnl": "@guidepnl",
   "instructions": ["Drag a bone to your kid's mouth to feed it.", "Drag the ball to your kid to play.",
                    "Drag the sponge to your kid to wash it."],
   "HandIcons": ["@hand0", "@hand1", "@hand2"], "BonesLeft": "@bonesleft", "ToysLeft": "@toysleft",
   "WashLeft": "@washleft", "ToysCount": 2, "washCount": 2, "Hunger": "@hunger", "Mood": "@mood"}],
 "children": [
  {"name": "CareCam", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5, "backgroundColor": "#a8d8a0"}]},
  {"id": "kid", "name": "Kid", "position": [0, 0.5, 0], "components": [
    {"type": "SpriteRenderer", "sprite": "", "color": "#c89050", "size": [3, 3]},
    {"type": "Animator", "controller": "care_kid"}], "children": [
    {"name": "Mouth", "tag": "ForFood", "position": [-0.8, 0.6, 0], "components": [
      {"type": "SpriteRenderer", "color": "#80303080", "size": [1.2, 1.2], "sortingOrder": 1},
      {"type": "Collider2D", "size": [1.2, 1.2], "isTrigger": true}]},
    {"name": "Body", "tag": "ForToys", "position": [0.6, -0.6, 0], "components": [
      {"type": "Collider2D", "size": [2, 1.6], "isTrigger": true}]}]},
  {"id": "eateffect", "name": "EatEffect", "active": false, "position": [-1.5, 2.5, 0],
   "components": [{"type": "SpriteRenderer", "color": "#f0e040", "size": [0.8, 0.8], "sortingOrder": 3}]},
  {"id": "washeffect", "name": "WashEffect", "active": false, "position": [0.5, 1.5, 0],
   "components": [{"type": "SpriteRenderer", "color": "#a0d0ff", "size": [2.5, 1.2], "sortingOrder": 3}]},
  {"id": "joyeffect", "name": "JoyEffect", "active": false, "position": [1.5, 2.5, 0],
   "components": [{"type": "SpriteRenderer", "color": "#ff80c0", "size": [0.8, 0.8], "sortingOrder": 3}]},
  {"id": "fooddrop", "name": "FoodDropEffect", "active": false, "position": [-0.8, 1.1, 0],
   "components": [{"type": "SpriteRenderer", "color": "#ffff0060", "size": [1.6, 1.6], "sortingOrder": 1}]},
  {"id": "toydrop", "name": "ToyDropEffect", "active": false, "position": [0.6, -0.1, 0],
   "components": [{"type": "SpriteRenderer", "color": "#ffff0060", "size": [2.4, 2], "sortingOrder": 1}]},
  {"id": "boneeaten", "name": "BoneBeingEaten", "active": false, "position": [-0.8, 1.1, 0],
   "components": [{"type": "SpriteRenderer", "color": "#f4f0e0", "size": [0.9, 0.35], "sortingOrder": 2}]},
  {"id": "toyplayed", "name": "ToyBeingPlayedWith", "active": false, "position": [1.6, -0.6, 0],
   "components": [{"type": "SpriteRenderer", "color": "#e04040", "size": [0.7, 0.7], "sortingOrder": 2}]},
  {"name": "Items", "position": [0, 0, 0], "children": [
    {"name": "Bone", "position": [-5, -3.5, 0], "components": [
      {"type": "SpriteRenderer", "color": "#f4f0e0", "size": [1.2, 0.5], "sortingOrder": 1},
      {"type": "DragDropScript", "item": "Bones"}]},
    {"name": "Ball", "position": [-2.5, -3.5, 0], "components": [
      {"type": "SpriteRenderer", "color": "#e04040", "size": [0.9, 0.9], "sortingOrder": 1},
      {"type": "DragDropScript", "item": "Toy"}]},
    {"name": "Sponge", "position": [2.5, -3.5, 0], "components": [
      {"type": "SpriteRenderer", "color": "#f0d040", "size": [1.2, 0.8], "sortingOrder": 1},
      {"type": "DragDropScript", "item": "Wash"}]},
    {"name": "Cake", "position": [5, -3.5, 0], "components": [
      {"type": "SpriteRenderer", "color": "#d080a0", "size": [1, 0.8], "sortingOrder": 1},
      {"type": "DragDropScript", "item": "Cake"}]}]}
]}
'''

CARE_CANVAS = r'''
{"id": "carecanvas", "name": "careCanvas", "active": false, "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
  {"id": "guidepnl", "name": "GuidePnl", "components": [{"type": "UiRect", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
     "pivot": [0.5, 1], "position": [0, -20], "size": [1100, 130]}, {"type": "Image", "color": "#102030d0"}], "children": [
    {"name": "Instruction", "components": [{"type": "UiRect", "position": [-90, 0], "size": [880, 120]},
      {"type": "Text", "text": "Drag a bone to your kid's mouth to feed it.", "fontSize": 32, "alignment": "MiddleCenter"}]},
    {"name": "NextBtn", "components": [{"type": "UiRect", "position": [460, 0], "size": [160, 90]}, {"type": "Image", "color": "#3a8a3a"},
      {"type": "Button", "onClick": [{"target": "@caresys:KidCareSystem", "op": "initiateTutorial"}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [160, 90]},
      {"type": "Text", "text": "Next", "fontSize": 32, "alignment": "MiddleCenter"}]}]}]},
  {"id": "hand0", "name": "Hand0", "components": [{"type": "UiRect", "position": [-540, -260], "size": [80, 80]}, {"type": "Image", "color": "#ffffff", "raycastTarget": false}]},
  {"id": "hand1", "name": "Hand1", "active": false, "components": [{"type": "UiRect", "position": [-270, -260], "size": [80, 80]}, {"type": "Image", "color": "#ffffff", "raycastTarget": false}]},
  {"id": "hand2", "name": "Hand2", "active": false, "components": [{"type": "UiRect", "position": [270, -260], "size": [80, 80]}, {"type": "Image", "color": "#ffffff", "raycastTarget": false}]},
  {"id": "caremain", "name": "MainCanvas", "active": false, "children": [
    {"id": "bonesleft", "name": "BonesLeft", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
       "pivot": [0, 1], "position": [20, -170], "size": [260, 60]}, {"type": "Text", "text": "0 : 0", "fontSize": 32}],
     "children": [{"name": "NoBones", "active": false, "components": [{"type": "UiRect", "position": [0, -60], "size": [360, 50]},
       {"type": "Text", "text": "No bones left!", "fontSize": 28}]}]},
    {"id": "toysleft", "name": "ToysLeft", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
       "pivot": [0, 1], "position": [20, -290], "size": [260, 60]}, {"type": "Text", "text": "0 : 0", "fontSize": 32}],
     "children": [{"name": "NoToys", "active": false}]},
    {"id": "washleft", "name": "WashLeft", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
       "pivot": [0, 1], "position": [20, -410], "size": [260, 60]}, {"type": "Text", "text": "0 : 0", "fontSize": 32}],
     "children": [{"name": "NoWash", "active": false}]},
    {"name": "BonesVideo", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
       "pivot": [0, 1], "position": [300, -170], "size": [160, 60]}, {"type": "Image", "color": "#d0a020"},
      {"type": "Button", "onClick": [{"target": "@caresys:KidCareSystem", "op": "watchVideoToGetItems", "arg": 1}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [160, 60]},
      {"type": "Text", "text": "+4 bones", "fontSize": 26, "alignment": "MiddleCenter"}]}]},
    {"name": "ToysVideo", "components": [{"type": "UiRect", "anchorMin": [0, 1], "anchorMax": [0, 1],
       "pivot": [0, 1], "position": [300, -290], "size": [160, 60]}, {"type": "Image", "color": "#d0a020"},
      {"type": "Button", "onClick": [{"target": "@caresys:KidCareSystem", "op": "watchVideoToGetItems", "arg": 3}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [160, 60]},
      {"type": "Text", "text": "+4 toys", "fontSize": 26, "alignment": "MiddleCenter"}]}]},
    {"name": "CloseBtn", "components": [{"type": "UiRect", "anchorMin": [1, 0], "anchorMax": [1, 0],
       "pivot": [1, 0], "position": [-20, 20], "size": [200, 90]}, {"type": "Image", "color": "#803030"},
      {"type": "Button", "onClick": [{"target": "@gm:QuestManager", "op": "OpenCloseCare", "arg": false}]}],
     "children": [{"name": "Label", "components": [{"type": "UiRect", "size": [200, 90]},
      {"type": "Text", "text": "Close", "fontSize": 34, "alignment": "MiddleCenter"}]}]}]},
  {"name": "HungerLabel", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
     "position": [-440, -170], "size": [160, 50]}, {"type": "Text", "text": "Hunger", "fontSize": 28}]},
  {"id": "hunger", "name": "Hunger", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
     "position": [-20, -170], "size": [400, 40]}, {"type": "Image", "color": "#e08030", "imageType": "Filled", "fillAmount": 0.3}]},
  {"name": "MoodLabel", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
     "position": [-440, -240], "size": [160, 50]}, {"type": "Text", "text": "Mood", "fontSize": 28}]},
  {"id": "mood", "name": "Mood", "components": [{"type": "UiRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
     "position": [-20, -240], "size": [400, 40]}, {"type": "Image", "color": "#e050a0", "imageType": "Filled", "fillAmount": 0.3}]}
]}
'''
