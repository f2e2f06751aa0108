-- The sample menu: one row per title of the supervisor's titles_list (sorted by game code), a pulsing cursor
-- on the focused row, and a start through the command file and the transition descriptors.
--
-- Globals it reads: the supervisor's menu data file (titles_list, FOCUS_TITLE, PREVIOUS_COMMAND,
-- MCP_SHARED_FILE and the three *_TRANSITION_FD), and from --script options SAVE_DIR (where the game's save
-- files go), SAMPLE_AUTOSTART_FRAMES (start the focused title after that many frames, unless the menu
-- follows a game), SAMPLE_CAPTURE (a BMP path for a capture of the first menu at frame 30),
-- SAMPLE_CAPTURE_AFTER_GAME (the same for a menu that follows a game) and SAMPLE_GAME_OPTIONS (raw options
-- handed to the game).
-- No exit handler is set: a quit request (SIGTERM from the supervisor) ends the menu at once.

local ROW_TOP = 160
local ROW_STEP = 90
local VISIBLE_ROWS = 5
local CAPTURE_FRAME = 30
local STRING_IDS = {'MENU_TITLE', 'MENU_HINT', 'NO_TITLES', 'START_FAILED'}

local function log(text)
  io.stdout:write('sample-menu: ', text, '\n')
  io.stdout:flush()
end

-- Started while a game still runs: the supervisor says through the wait descriptor when it has finished.
if type(WAIT_TRANSITION_FD) == 'number' and WAIT_TRANSITION_FD >= 0 then
  Application.eventFdRead(WAIT_TRANSITION_FD)
end

local followsGame = PREVIOUS_COMMAND == 'start-game'
local capturePath = followsGame and SAMPLE_CAPTURE_AFTER_GAME or (not followsGame and SAMPLE_CAPTURE or nil)

-- The titles of titles_list that carry a game code, sorted by it.
local function sortedTitles()
  local titles = {}
  if type(titles_list) == 'table' then
    for _, title in pairs(titles_list) do
      if type(title) == 'table' and type(title.game_code) == 'string' then
        titles[#titles + 1] = title
      end
    end
  end
  table.sort(titles, function(a, b) return a.game_code < b.game_code end)
  return titles
end

local function hasLineBreak(text)
  return text:find('[\r\n]') ~= nil
end

-- The command file that starts the title, or nil and why not.
local function startCommand(id)
  if type(SAVE_DIR) ~= 'string' or SAVE_DIR:sub(1, 1) ~= '/' or hasLineBreak(SAVE_DIR) then
    return nil, 'SAVE_DIR is not an absolute path'
  end
  -- The id becomes a line of the command file and a file name under SAVE_DIR.
  if id == '' or id == '.' or id == '..' or id:find('/') or hasLineBreak(id) then
    return nil, 'title id unusable in a file name'
  end
  local base = SAVE_DIR:gsub('/+$', '') .. '/' .. id
  local lines = {
    'command = start-game',
    'title_id = ' .. id,
    'display_mode = pixel-perfect',
    'sram_filename = ' .. base .. '.srm',
    'save_time_filename = ' .. base .. '.time',
    'save_suspendpoint_filename = ' .. base .. '.suspend',
    'screenshot_filename = ' .. base .. '.png',
  }
  if SAMPLE_GAME_OPTIONS ~= nil then
    if type(SAMPLE_GAME_OPTIONS) ~= 'string' or hasLineBreak(SAMPLE_GAME_OPTIONS) then
      return nil, 'SAMPLE_GAME_OPTIONS is not one line of text'
    end
    lines[#lines + 1] = 'raw_options = ' .. SAMPLE_GAME_OPTIONS
  end
  return table.concat(lines, '\n') .. '\n'
end

local function pressed(element)
  return Input.getStateDelta(GAME_DEVICE, element) > 0
end

-- The menu's root node (scene "menu"). Script properties from the scene: rowScene, rows, cursor,
-- cursorPulse, tone, noTitles, startError.
SampleMenu = setmetatable({}, {__index = WorldNode})
SampleMenu.__index = SampleMenu

function SampleMenu:start()
  SampleMenu.current = self
  self.frame = 0
  self.titles = sortedTitles()
  self.rowIndex = {}
  local missing = {}
  for _, id in ipairs(STRING_IDS) do
    if Localization.getText(id) == '#NO_TEXT#' then
      missing[#missing + 1] = id
    end
  end
  log('load error ' .. tostring(DwenPlayer.hasLoadError()) .. ', ' .. #self.titles .. ' titles, missing strings: ' ..
      (#missing == 0 and 'none' or table.concat(missing, ' ')))
  if capturePath ~= nil then
    -- The pulse rests at its start until the capture, so the picture does not depend on frame timing.
    self.cursorPulse:setSpeed(0)
    self.cursorPulse:setCurrentTime(0)
  end
  if #self.titles == 0 then
    self.noTitles:setVisible(true)
    self.cursor:setVisible(false)
    return
  end
  self.focus = 1
  for i, title in ipairs(self.titles) do
    local row = Scene.instantiate(self.rowScene)
    if row ~= nil then
      row:setLocalPosition(0, ROW_TOP - (i - 1) * ROW_STEP)
      self.rows:addChildNode(row)
      self.rowIndex[row] = i
      local label = row:getChildByName('label'):getComponent(LabelComponent)
      if label ~= nil then
        label:setText(type(title.raw_title) == 'string' and title.raw_title or title.game_code)
      end
    end
    if title.game_code == FOCUS_TITLE then
      self.focus = i
    end
  end
  self:moveFocus(self.focus)
end

-- Puts the cursor on row index, scrolling the list so that the row is among the visible ones.
function SampleMenu:moveFocus(index)
  self.focus = index
  local first = math.max(0, index - VISIBLE_ROWS)
  self.rows:setLocalPosition(0, first * ROW_STEP)
  self.cursor:setLocalPosition(0, ROW_TOP - (index - 1 - first) * ROW_STEP)
end

function SampleMenu:showError(reason)
  log('cannot start: ' .. reason)
  self.startError:setVisible(true)
end

-- Writes the command for title index, then hands over to the supervisor and ends.
function SampleMenu:startTitle(index)
  local title = self.titles[index]
  if self.starting or title == nil then
    return
  end
  local command, reason = startCommand(title.game_code)
  if command == nil then
    self:showError(reason)
    return
  end
  self.tone:play()
  if type(MCP_SHARED_FILE) ~= 'string' or not FileUtils.writeFile(MCP_SHARED_FILE, command) then
    self:showError('command file not written')
    return
  end
  self.starting = true
  log('start ' .. title.game_code)
  if type(START_TRANSITION_FD) == 'number' and START_TRANSITION_FD >= 0 then
    Application.eventFdWrite(START_TRANSITION_FD, 1)
  end
  if type(FINISH_TRANSITION_FD) == 'number' and FINISH_TRANSITION_FD >= 0 then
    Application.eventFdWrite(FINISH_TRANSITION_FD, 1)
  end
  Application.exit(0)
end

function SampleMenu:startRow(row)
  local index = self.rowIndex[row]
  if index ~= nil and not self.starting then
    self:moveFocus(index)
    self:startTitle(index)
  end
end

function SampleMenu:update(dt)
  self.frame = self.frame + 1
  if capturePath ~= nil and self.frame == CAPTURE_FRAME then
    local result = Application.captureScreen(0, tostring(capturePath))
    log('capture ' .. tostring(result))
    self.cursorPulse:setSpeed(1)
  end
  if self.starting or #self.titles == 0 then
    return
  end
  if pressed(DPAD_DOWN) and self.focus < #self.titles then
    self:moveFocus(self.focus + 1)
  elseif pressed(DPAD_UP) and self.focus > 1 then
    self:moveFocus(self.focus - 1)
  end
  if pressed(BUTTON_A) or pressed(BUTTON_B) then
    self:startTitle(self.focus)
  elseif tonumber(SAMPLE_AUTOSTART_FRAMES) ~= nil and not followsGame and
      self.frame == math.floor(tonumber(SAMPLE_AUTOSTART_FRAMES)) then
    self:startTitle(self.focus)
  end
end

-- The listener of a row's clickable (scene "row"): a click starts that row's title.
SampleMenuRow = {}
SampleMenuRow.__index = SampleMenuRow

function SampleMenuRow:onClicked(clickable)
  if SampleMenu.current ~= nil then
    SampleMenu.current:startRow(clickable:getNode())
  end
end
