;;; lsp-mode-session.el --- One editing session in Emacs through editors/emacs-lsp-mode.el  -*- lexical-binding: t; -*-

;; Loaded after emacs-session.el. Batch Emacs has no command loop: where lsp-mode waits for one (the idle
;; timers that start the server and send changes) the session runs it by hand, and it answers lsp-mode's
;; question about the project root beforehand by adding the contract's folder to the session.

(defun tarnu-test-wait-for-log (message)
  "Wait until MESSAGE, a line the server logged, is in lsp-mode's log."
  (tarnu-test-wait-until
   (lambda ()
     (when-let ((log (get-buffer "*lsp-log*")))
       (with-current-buffer log
         (save-excursion
           (goto-char (point-min))
           (re-search-forward (concat "^" (regexp-quote message) "$") nil t)))))))

(defun tarnu-test-hover (text)
  "The hover text as lsp-mode renders it for the word at TEXT, or a description of what went wrong."
  (tarnu-test-goto text)
  (condition-case err
      (let ((hover (lsp-request "textDocument/hover" (lsp--text-document-position-params))))
        (if hover
            (lsp--render-on-hover-content (lsp:hover-contents hover) t)
          "(null hover)"))
    (error (format "(hover failed: %s)" (error-message-string err)))))

(defun tarnu-test-lsp-mode-session ()
  (require 'lsp-mode)
  (setq lsp-response-timeout tarnu-test-wait)
  (lsp-workspace-folders-add (file-name-directory (getenv "TARNU_FIXTURE")))
  (tarnu-test-start)
  (tarnu-test-run-idle-timers)
  (let* ((workspace (tarnu-test-wait-until (lambda () (car (lsp-workspaces))) tarnu-test-connect-wait))
         (uri (lsp--buffer-uri)))
    (unless (tarnu-test-probe "connect" (and workspace (tarnu-test-wait-for-log "Tarnu Language Server initialized!"))
                              (format "major mode %s, workspaces %s" major-mode (mapcar #'lsp--workspace-print (lsp-workspaces))))
      (error "No connection"))
    (tarnu-test-probe "open reaches the server" (tarnu-test-wait-for-log (concat "File opened: " uri)) uri)

    ;; lsp-mode renders the Markdown: the title keeps its "#" but shows inline code without backquotes.
    (tarnu-test-check-title "hover on a keyword" (tarnu-test-hover "fn hash_preimage")
                            "# fn - Function Declaration")
    (tarnu-test-check-title "hover on a function of the document" (tarnu-test-hover "hash_preimage(witness")
                            "# hash_preimage - User-Defined Function")

    ;; After `jet::` the server offers the jets, and nothing else.
    (tarnu-test-goto "jet::sha_256_ctx_8_init")
    (forward-char 5)
    (let* ((table (nth 2 (lsp-completion-at-point)))
           (candidates (all-completions "" table)))
      (tarnu-test-probe "completion after jet:: offers the jets"
                        (and (member "sha_256_ctx_8_init" candidates) (member "bip_0340_verify" candidates)
                             (not (member "let" candidates)))
                        (format "%d candidates: %S" (length candidates) (mapcar #'substring-no-properties (seq-take candidates 5)))))

    (goto-char (point-max))
    (insert tarnu-test-added-function)
    (tarnu-test-run-idle-timers)
    (tarnu-test-probe "edit reaches the server" (tarnu-test-wait-for-log (concat "File changed: " uri))
                      (format "waited for \"File changed: %s\"" uri))
    (tarnu-test-check-title "hover on a function added by the edit" (tarnu-test-hover "double_hash")
                            "# double_hash - User-Defined Function")

    (let ((pid (process-id (lsp--workspace-cmd-proc workspace)))
          (messages-before (length (tarnu-test-messages))))
      (unless (tarnu-test-probe "server pid known" (and pid (tarnu-test-running-p pid)) (format "pid %s" pid))
        (error "No server process"))
      (lsp-workspace-shutdown workspace)
      ;; lsp-mode reports a shutdown request that failed in any way (an error answer included) as a
      ;; timeout, and other errors as "LSP error: ...".
      (let ((shown (substring (tarnu-test-messages) messages-before)))
        (tarnu-test-probe "shutdown shows no error"
                          (not (string-match-p "Timeout while sending shutdown request\\|LSP error" shown))
                          (string-trim shown)))
      ;; lsp-mode kills the process itself right after sending exit; the server has to end all the same.
      (let ((ended (tarnu-test-wait-until (lambda () (not (tarnu-test-running-p pid))) tarnu-test-exit-wait)))
        (tarnu-test-probe "server ended after exit, editor still running" ended
                          (if ended (format "pid %d" pid)
                            (format "pid %d still running %.0f s after shutdown" pid tarnu-test-exit-wait)))))))

(tarnu-test-run #'tarnu-test-lsp-mode-session)

;;; lsp-mode-session.el ends here
