;;; emacs-session.el --- What the Emacs sessions share: probes, waiting, processes  -*- lexical-binding: t; -*-

;; Loaded by run.sh before eglot-session.el or lsp-mode-session.el, in `emacs --batch --no-site-file' with
;; TARNU_RECIPE (the recipe under test), TARNU_FIXTURE (a copy of hash_lock.simf) and TARNU_LSP (the
;; launcher, read by the recipe) in the environment.

(require 'cl-lib)
(require 'subr-x)
(require 'package)

;; Generous for a loaded machine, and short enough that every probe reports before run.sh's limit.
(defconst tarnu-test-connect-wait 15.0 "Seconds for the server to start and answer initialize.")
(defconst tarnu-test-wait 5.0 "Seconds to wait for each answer after that.")
(defconst tarnu-test-exit-wait 2.0 "Seconds the server may take to end after the editor's shutdown.")

(defvar tarnu-test-failed 0)

(defun tarnu-test-probe (name ok &optional detail)
  "Print the outcome of probe NAME with DETAIL and count it when OK is nil; return OK."
  (unless ok (cl-incf tarnu-test-failed))
  (princ (format "%s %s%s\n" (if ok "PASS" "FAIL") name (if detail (format ": %s" detail) "")))
  ok)

(defun tarnu-test-wait-until (predicate &optional seconds)
  "Let processes run until PREDICATE is true or SECONDS (default `tarnu-test-wait') pass; its last value."
  (let ((deadline (+ (float-time) (or seconds tarnu-test-wait)))
        value)
    (while (and (not (setq value (funcall predicate))) (< (float-time) deadline))
      (accept-process-output nil 0.02))
    value))

(defun tarnu-test-run-idle-timers ()
  "Run the idle timers, as Emacs does when it waits for input; batch Emacs never waits."
  (mapc #'timer-event-handler (copy-sequence timer-idle-list)))

(defun tarnu-test-running-p (pid)
  "Whether process PID still runs (a zombie waiting to be reaped has ended)."
  (let ((stat (format "/proc/%d/stat" pid)))
    (and (file-exists-p stat)
         (with-temp-buffer
           (ignore-errors (insert-file-contents stat))
           (and (re-search-forward ") \\([A-Za-z]\\)" nil t)
                (not (equal (match-string 1) "Z")))))))

(defun tarnu-test-goto (text)
  "Put point on the first occurrence of TEXT in the current buffer."
  (goto-char (point-min))
  (unless (search-forward text nil t)
    (error "Not in the buffer: %s" text))
  (goto-char (match-beginning 0)))

(defun tarnu-test-first-line (text)
  (substring-no-properties (car (split-string (string-trim (or text "")) "\n"))))

(defun tarnu-test-check-title (name got title)
  "Probe NAME: the first line of GOT (a hover text or an error description) is TITLE."
  (tarnu-test-probe name (equal (tarnu-test-first-line got) title)
                    (format "expected %S, got %S" title (tarnu-test-first-line got))))

(defconst tarnu-test-added-function
  "\nfn double_hash(preimage: u256) -> u256 {\n    hash_preimage(hash_preimage(preimage))\n}\n"
  "What the edit probes append to the contract.")

(defun tarnu-test-messages ()
  (with-current-buffer (messages-buffer) (buffer-string)))

;; What Emacs does at start-up, and batch Emacs does not.
(package-activate-all)

(defun tarnu-test-start ()
  "Load the recipe and visit the contract."
  (load (getenv "TARNU_RECIPE") nil t)
  (find-file (getenv "TARNU_FIXTURE")))

(defun tarnu-test-run (session)
  "Run SESSION (a function), report what it did not finish, then leave Emacs with the outcome."
  (condition-case err
      (progn (funcall session)
             (tarnu-test-probe "session ran to its end" t))
    (error (tarnu-test-probe "session ran to its end" nil (error-message-string err))))
  (princ (format "%d probes failed\n" tarnu-test-failed))
  (kill-emacs (if (zerop tarnu-test-failed) 0 1)))

;;; emacs-session.el ends here
