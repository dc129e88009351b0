;;; eglot-session.el --- One editing session in Emacs through editors/emacs-eglot.el  -*- lexical-binding: t; -*-

;; Loaded after emacs-session.el. Batch Emacs has no command loop: where eglot waits for one (the
;; post-command hook that connects, the idle timer that sends changes) the session runs it by hand.

(defvar tarnu-test-logged nil "The server's log messages, as eglot receives them.")

(with-eval-after-load 'eglot
  (cl-defmethod eglot-handle-notification :before
    (_server (_method (eql window/logMessage)) &key message &allow-other-keys)
    (push message tarnu-test-logged)))

(defun tarnu-test-wait-for-log (message)
  (tarnu-test-wait-until (lambda () (member message tarnu-test-logged))))

(defun tarnu-test-hover (text)
  "The hover text that eglot hands to eldoc for the word at TEXT, or a description of what went wrong."
  (tarnu-test-goto text)
  (let (answer)
    (unless (eglot-hover-eldoc-function (lambda (info &rest _) (setq answer (or info "(empty hover)"))))
      (setq answer "(no hover: the server does not offer it)"))
    (or (tarnu-test-wait-until (lambda () answer)) "(no answer in time)")))

(defun tarnu-test-imenu-names (index)
  "The names of the places in imenu's INDEX, its groups opened, in order."
  (cl-loop for (name . rest) in index
           append (if (or (number-or-marker-p rest) (overlayp rest)
                          (and (consp rest) (number-or-marker-p (car rest)) (not (consp (cdr rest)))))
                      (list (substring-no-properties name))
                    (and (listp rest) (tarnu-test-imenu-names rest)))))

(defun tarnu-test-eglot-session ()
  (tarnu-test-start)
  (run-hooks 'post-command-hook)
  (let ((server (tarnu-test-wait-until (lambda () (and eglot--managed-mode (eglot-current-server)))
                                       tarnu-test-connect-wait))
        (uri (eglot--path-to-uri buffer-file-name)))
    (unless (tarnu-test-probe "connect" (and server (tarnu-test-wait-for-log "Tarnu Language Server initialized!"))
                              (format "major mode %s, managed %s" major-mode eglot--managed-mode))
      (error "No connection"))
    (tarnu-test-probe "open reaches the server" (tarnu-test-wait-for-log (concat "File opened: " uri)) uri)

    (tarnu-test-check-title "hover on a keyword" (tarnu-test-hover "fn hash_preimage")
                            "# `fn` - Function Declaration")
    (tarnu-test-check-title "hover on a function of the document" (tarnu-test-hover "hash_preimage(witness")
                            "# `hash_preimage` - User-Defined Function")

    ;; The outline, as M-x imenu offers it from the server's document symbols.
    (let ((index (funcall imenu-create-index-function)))
      (tarnu-test-probe "imenu finds the functions"
                        (equal (tarnu-test-imenu-names index) '("hash_preimage" "main"))
                        (format "%S" index)))

    ;; After `jet::` the server offers the jets, and nothing else.
    (tarnu-test-goto "jet::sha_256_ctx_8_init")
    (forward-char 5)
    (let* ((table (nth 2 (eglot-completion-at-point)))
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
                            "# `double_hash` - User-Defined Function")

    ;; Go to definition: from the call in main to the function's name.
    (tarnu-test-goto "hash_preimage(witness")
    (call-interactively #'xref-find-definitions)
    (let ((here (point)))
      (tarnu-test-goto "hash_preimage(preimage")
      (tarnu-test-probe "xref finds the definition" (= here (point))
                        (format "point %d, definition at %d" here (point))))

    ;; Rename across the file: the parameter and its use.
    (tarnu-test-goto "preimage: u256) -> u256 {")
    (eglot-rename "secret")
    (tarnu-test-probe "eglot-rename changes the declaration and its use"
                      (and (save-excursion (goto-char (point-min)) (search-forward "hash_preimage(secret: u256)" nil t))
                           (save-excursion (goto-char (point-min)) (search-forward "add_32(ctx, secret)" nil t))))

    ;; A brace never closed is reported through Flymake, and the report goes once it is closed.
    (let ((unclosed (lambda ()
                      (cl-some (lambda (d) (string-match-p "never closed" (flymake-diagnostic-text d)))
                               (flymake-diagnostics)))))
      (goto-char (point-max))
      (insert "\nfn broken() {\n")
      (tarnu-test-run-idle-timers)
      (tarnu-test-probe "Flymake shows the unclosed brace" (tarnu-test-wait-until unclosed)
                        (format "%S" (mapcar #'flymake-diagnostic-text (flymake-diagnostics))))
      (insert "}\n")
      (tarnu-test-run-idle-timers)
      (tarnu-test-probe "Flymake drops it once the brace is closed"
                        (tarnu-test-wait-until (lambda () (not (funcall unclosed))))))

    (let ((pid (process-id (jsonrpc--process server)))
          (messages-before (length (tarnu-test-messages))))
      (unless (tarnu-test-probe "server pid known" (and pid (tarnu-test-running-p pid)) (format "pid %s" pid))
        (error "No server process"))
      ;; The command loop would show an error that `eglot-shutdown' signals; eglot logs others itself.
      (let* ((signalled (condition-case err (progn (eglot-shutdown server) nil) (error err)))
             (shown (substring (tarnu-test-messages) messages-before)))
        (tarnu-test-probe "shutdown shows no error"
                          (not (or signalled (string-match-p "jsonrpc-error" shown)))
                          (string-trim (format "%s\n%s" (if signalled (error-message-string signalled) "") shown))))
      ;; Eglot ends the process itself right after sending exit; the server has to end all the same.
      (let ((ended (tarnu-test-wait-until (lambda () (not (tarnu-test-running-p pid))) tarnu-test-exit-wait)))
        (tarnu-test-probe "server ended after exit, editor still running" ended
                          (if ended (format "pid %d" pid)
                            (format "pid %d still running %.0f s after shutdown" pid tarnu-test-exit-wait)))))
    (let ((warnings (get-buffer "*Warnings*")))
      (tarnu-test-probe "no warning shown" (null warnings)
                        (and warnings (with-current-buffer warnings (string-trim (buffer-string))))))))

(tarnu-test-run #'tarnu-test-eglot-session)

;;; eglot-session.el ends here
